#include "tools/miv_sim/Frame_parser.h"

#include <algorithm>

namespace ovex::sim {

void Frame_parser::feed(std::span<const std::uint8_t> bytes, std::vector<Frame>& out) {
    for (const std::uint8_t byte : bytes)
        push(byte, out);
}

void Frame_parser::push(std::uint8_t byte, std::vector<Frame>& out) {
    // settle() always leaves room: a full buffer is a complete frame and is decided on at once.
    buffer_[size_++] = byte;
    while (size_ > 0 && settle(out)) {
    }
}

bool Frame_parser::settle(std::vector<Frame>& out) {
    const bool header_broken = buffer_[0] != header_1 || (size_ >= 2 && buffer_[1] != header_2);
    if (header_broken) {
        drop_front(1);
        ++counts_.skipped_bytes;
        return true;
    }
    if (size_ < 4)
        return false;
    const std::size_t length = length_field();
    if (length < frame_min || length > frame_max) {
        drop_front(1);
        ++counts_.skipped_bytes;
        return true;
    }
    if (size_ < length)
        return false;
    const std::span<const std::uint8_t> frame(buffer_.data(), length);
    const std::uint16_t expected = frame_checksum(frame.first(length - 2));
    const auto carried = static_cast<std::uint16_t>(frame[length - 2] << 8 | frame[length - 1]);
    if (carried != expected) {
        // The damaged frame may hide a real one; look again from its second byte.
        ++counts_.bad_checksums;
        ++counts_.skipped_bytes;
        drop_front(1);
        return true;
    }
    out.push_back(Frame{Bytes(frame.begin(), frame.end())});
    drop_front(length);
    return true;
}

void Frame_parser::drop_front(std::size_t count) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(count),
              buffer_.begin() + static_cast<std::ptrdiff_t>(size_), buffer_.begin());
    size_ -= count;
}

} // namespace ovex::sim
