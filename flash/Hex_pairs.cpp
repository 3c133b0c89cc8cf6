/*
 * Walks the text two characters at a time; an odd last digit stays undecoded, so "12345" gives 2
 * pairs.
 */
#include "flash/Hex_pairs.h"

#include "signals/Rutiny.h"

namespace ovex {

std::uint32_t decode_hex_pairs(std::string_view text, std::uint8_t* out, std::uint32_t capacity) {
    std::uint32_t count = 0;
    std::size_t at = 0;
    while (count < capacity && at + 2 <= text.size() &&
           byte_of_two_hex_digits(text.data() + at, out[count])) {
        ++count;
        at += 2;
    }
    return count;
}

} // namespace ovex
