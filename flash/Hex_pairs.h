#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// Decodes hex digit pairs from the start of text into out, stopping at the first pair that is not two hex
// digits, at the end of text, or when capacity pairs are decoded. Returns the number of pairs decoded.
std::uint32_t decode_hex_pairs(std::string_view text, std::uint8_t* out, std::uint32_t capacity);

} // namespace ovex
