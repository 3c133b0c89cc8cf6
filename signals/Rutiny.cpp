/*
 * Converts between bytes and pairs of hex digits. Reading rests on hex_digit_value, which clears
 * its flag but never sets it, so one flag can cover several digits.
 */
#include "signals/Rutiny.h"

namespace ovex {

std::uint8_t hex_digit_value(char c, bool& ok) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    ok = false;
    return 0;
}

bool is_hex_digit(char c) {
    bool ok = true;
    hex_digit_value(c, ok);
    return ok;
}

bool are_two_hex_digits(const char* text) {
    // Stops at a bad first character, so an empty terminated string is not read past its end.
    return is_hex_digit(text[0]) && is_hex_digit(text[1]);
}

bool byte_of_two_hex_digits(const char* text, std::uint8_t& byte) {
    // Both characters are read whatever the first one is. "3F" gives 3 * 16 + 15 = 63; "G5" gives
    // 5 and false.
    bool ok = true;
    const std::uint8_t high = hex_digit_value(text[0], ok);
    const std::uint8_t low = hex_digit_value(text[1], ok);
    byte = static_cast<std::uint8_t>(high * 16 + low);
    return ok;
}

char hex_digit_of_nibble(std::uint8_t nibble) {
    if (nibble < 10)
        return static_cast<char>('0' + nibble);
    if (nibble < 16)
        return static_cast<char>('A' + nibble - 10);
    return ' ';
}

void two_hex_digits_of_byte(std::uint8_t byte, char* out) {
    // The shift and the mask keep both values below 16, so the space never comes out here: 0x3F
    // gives '3', then 'F'.
    out[0] = hex_digit_of_nibble(static_cast<std::uint8_t>(byte >> 4));
    out[1] = hex_digit_of_nibble(static_cast<std::uint8_t>(byte & 0x0F));
}

} // namespace ovex
