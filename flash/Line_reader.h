#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {

// Splits an open file into lines, reading it in large blocks. A line feed ends a line and a carriage
// return before it is dropped; a last line without a line feed counts. Lines are handed out as views that
// stay valid until the next call.
class Line_reader {
public:
    enum class Result { line, end, too_long, read_error };
    static constexpr std::size_t max_line = 4999;

    explicit Line_reader(std::FILE* file, std::size_t block_size = 64 * 1024);

    Result next(std::string_view& line);

private:
    bool fill();
    Result finish(std::string_view text, std::string_view& line);

    std::FILE* file_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string carry_; // a line that spans two blocks
    bool failed_ = false;
};

} // namespace ovex
