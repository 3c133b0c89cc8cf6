#include "flash/Line_reader.h"

#include <cstring>

namespace ovex {

namespace {

// The first CR or LF in the bytes, or null.
const char* line_end(const char* start, std::size_t available) {
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t before = feed != nullptr ? static_cast<std::size_t>(feed - start) : available;
    const auto* carriage_return = static_cast<const char*>(std::memchr(start, '\r', before));
    return carriage_return != nullptr ? carriage_return : feed;
}

} // namespace

Line_reader::Line_reader(std::FILE* file, std::size_t block_size) : file_(file), block_(block_size) {
    carry_.reserve(max_line + 1);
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
    if (text.size() > max_line)
        return Result::too_long;
    line = text;
    return Result::line;
}

void Line_reader::skip_feed_after_return() {
    if (!after_return_ || begin_ == end_)
        return;
    after_return_ = false;
    if (block_[begin_] == '\n')
        ++begin_;
}

Line_reader::Result Line_reader::next(std::string_view& line) {
    carry_.clear();
    for (;;) {
        skip_feed_after_return();
        if (begin_ == end_) {
            if (!fill()) {
                if (failed_)
                    return Result::read_error;
                return carry_.empty() ? Result::end : finish(carry_, line);
            }
            continue;
        }
        const char* start = block_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const char* ending = line_end(start, available);
        if (ending == nullptr) {
            carry_.append(start, available);
            begin_ = end_;
            // Anything longer cannot become a valid line.
            if (carry_.size() > max_line)
                return Result::too_long;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(ending - start);
        begin_ += length + 1;
        if (*ending == '\r')
            after_return_ = true;
        if (carry_.empty())
            return finish(std::string_view(start, length), line);
        carry_.append(start, length);
        return finish(carry_, line);
    }
}

} // namespace ovex
