#pragma once

#include <cstdint>

namespace ovex {

void copy_bytes(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count);
// Looks at every pair, without an early exit; true for a count of 0.
bool bytes_equal(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t count);

} // namespace ovex
