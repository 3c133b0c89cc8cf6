#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {

// Splits an open file into lines, reading it in large blocks. CR LF, LF and CR alone each end a line and
// are not part of it; a last line without a line end counts. Lines are handed out as views that stay valid
// until the next call.
class Line_reader {
public:
    enum class Result { line, end, too_long, read_error };
    static constexpr std::size_t max_line = 4999;

    explicit Line_reader(std::FILE* file, std::size_t block_size = 64 * 1024);

    Result next(std::string_view& line);

private:
    bool fill();
    Result finish(std::string_view text, std::string_view& line);
    // A CR ended the last line at the end of a block: a LF that opens the next one belongs to it.
    void skip_feed_after_return();

    std::FILE* file_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string carry_; // a line that spans two blocks
    bool after_return_ = false;
    bool failed_ = false;
};

} // namespace ovex
