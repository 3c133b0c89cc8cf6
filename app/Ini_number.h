#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// A settings value read as an integer: decimal ("-12"), or hexadecimal when it starts with "0x" or "0X" and
// is at least three characters long ("0x1F"; up to 32 bits, so "0xFFFFFFFF" is -1). Anything else, including
// a decimal number outside 32 bits, gives fallback.
std::int32_t ini_integer(std::string_view text, std::int32_t fallback);

} // namespace ovex
