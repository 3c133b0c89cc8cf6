/*
 * Cuts a file into lines, copying text only when a line crosses a block border. next looks for a
 * line feed from begin_ on, calls fill once the block is used up and gathers the pieces of a split
 * line in carry_. Both the direct and the gathered text leave through finish.
 */
#include "flash/Line_reader.h"

#include <cstring>

namespace ovex {

Line_reader::Line_reader(std::FILE* file, std::size_t block_size) : file_(file), block_(block_size) {
    carry_.reserve(max_line + 2);
}

bool Line_reader::fill() {
    begin_ = 0;
    end_ = std::fread(block_.data(), 1, block_.size(), file_);
    // fread gives 0 at the end of the file too; ferror tells next which of the two it was.
    if (end_ == 0 && std::ferror(file_))
        failed_ = true;
    return end_ > 0;
}

Line_reader::Result Line_reader::finish(std::string_view text, std::string_view& line) {
    // Dropped before the length check, so 4999 characters plus a carriage return still pass.
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.size() > max_line)
        return Result::too_long;
    line = text;
    return Result::line;
}

Line_reader::Result Line_reader::next(std::string_view& line) {
    carry_.clear();
    for (;;) {
        if (begin_ == end_ && !fill()) {
            if (failed_)
                return Result::read_error;
            return carry_.empty() ? Result::end : finish(carry_, line);
        }
        const char* start = block_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
        if (feed == nullptr) {
            carry_.append(start, available);
            begin_ = end_;
            // Room for the longest line and its carriage return; anything more cannot become a valid line.
            if (carry_.size() > max_line + 1)
                return Result::too_long;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(feed - start);
        begin_ += length + 1;
        if (carry_.empty())
            return finish(std::string_view(start, length), line);
        carry_.append(start, length);
        return finish(carry_, line);
    }
}

} // namespace ovex
