#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// Decodes hex digit pairs from the start of text into out, stopping at the first pair that is not two hex
// digits, at the end of text, or when capacity pairs are decoded. Returns the number of pairs decoded.
std::uint32_t decode_hex_pairs(std::string_view text, std::uint8_t* out, std::uint32_t capacity);

// Nothing but blanks, tabs or a line end's CR follows the first pairs hex pairs of text. A record line holds
// its record and nothing else: text after it (a second record joined on, a stray digit) must fail the load,
// never be left unread.
bool only_blanks_after_pairs(std::string_view text, std::uint32_t pairs);

} // namespace ovex
