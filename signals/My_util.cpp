/*
 * Copies and compares raw byte blocks of a given length.
 */
#include "signals/My_util.h"

#include <cstring>

namespace ovex {

void copy_bytes(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count) {
    // With a count of 0 the pointers may be null, which memmove does not allow; otherwise the
    // blocks may overlap.
    if (count > 0)
        std::memmove(destination, source, count);
}

bool bytes_equal(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t count) {
    std::uint8_t difference = 0;
    // One differing pair leaves a bit set for good: 0x41 ^ 0x43 gives 0x02.
    for (std::uint32_t i = 0; i < count; ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace ovex
