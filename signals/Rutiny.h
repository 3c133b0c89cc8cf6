#pragma once

#include <cstdint>

namespace ovex {

// Hex digit conversions of the image-file line codecs. Input takes 0-9, A-F and a-f; output is upper case.

// 0-15 for a hex digit. Any other character gives 0 and clears ok; a valid digit leaves ok as it was.
std::uint8_t hex_digit_value(char c, bool& ok);
bool is_hex_digit(char c);
// Both of the first two characters are hex digits.
bool are_two_hex_digits(const char* text);
// byte := first * 16 + second. False when either is not a hex digit; byte then holds the partial value.
bool byte_of_two_hex_digits(const char* text, std::uint8_t& byte);
// '0'-'9', 'A'-'F'; a space for anything above 15.
char hex_digit_of_nibble(std::uint8_t nibble);
// Writes the high then the low digit; no terminator.
void two_hex_digits_of_byte(std::uint8_t byte, char* out);

} // namespace ovex
