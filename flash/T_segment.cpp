/*
 * Keeps the window list that callers use up from the front: they read first_start and
 * first_length, then call drop_first until any is false. All of these go through first_used, so
 * gaps between used slots do no harm.
 */
#include "flash/T_segment.h"

namespace ovex {

T_segment::T_segment(std::uint32_t first_start, std::uint32_t first_length) {
    start[0] = first_start;
    length[0] = first_length;
}

int T_segment::first_used() const {
    for (int i = 0; i < slots; ++i)
        if (length[i] != 0)
            return i;
    return -1;
}

bool T_segment::any() const {
    return first_used() >= 0;
}

std::uint32_t T_segment::first_start() const {
    const int i = first_used();
    return i < 0 ? 0 : start[i];
}

std::uint32_t T_segment::first_length() const {
    const int i = first_used();
    return i < 0 ? 0 : length[i];
}

void T_segment::drop_first() {
    const int i = first_used();
    if (i < 0)
        return;
    start[i] = 0;
    length[i] = 0;
}

std::uint32_t T_segment::total() const {
    std::uint32_t sum = 0;
    for (const std::uint32_t n : length)
        sum += n;
    return sum;
}

bool T_segment::contains(std::uint32_t address, std::uint32_t count) const {
    const std::uint64_t end = std::uint64_t{address} + count;
    for (int i = 0; i < slots; ++i) {
        if (length[i] == 0)
            continue;
        const std::uint64_t slot_end = std::uint64_t{start[i]} + length[i];
        // A window at 0x5000 of length 0x4000 ends at 0x9000, so 16 bytes at 0x8FF8 are refused,
        // even if another slot begins at 0x9000.
        if (start[i] <= address && end <= slot_end)
            return true;
    }
    return false;
}

} // namespace ovex
