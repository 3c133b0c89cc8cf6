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

bool only_blanks_after_pairs(std::string_view text, std::uint32_t pairs) {
    const std::size_t used = std::size_t{2} * pairs;
    if (used > text.size())
        return false;
    return text.find_first_not_of(" \t\r", used) == std::string_view::npos;
}

} // namespace ovex
