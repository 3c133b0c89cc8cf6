/*
 * Converts between port names and numbers; the name check goes through the number parser, so the
 * two cannot disagree on what is valid.
 */
#include "serial/Port_names.h"

namespace ovex {

namespace {

constexpr std::string_view prefix = "COM";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int port_number(std::string_view name) {
    if (!name.starts_with(prefix))
        return -1;
    const std::string_view digits = name.substr(prefix.size());
    // Two digits at most keep the result within 99 and the sum below from overflowing: "COM100"
    // gives -1.
    if (digits.empty() || digits.size() > 2)
        return -1;
    if (digits.size() == 2 && digits[0] == '0')
        return -1;
    int number = 0;
    for (const char c : digits) {
        if (!is_digit(c))
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool is_port_name(std::string_view name) {
    return port_number(name) >= 0;
}

std::string port_name(int number) {
    return std::string(prefix) + std::to_string(number);
}

} // namespace ovex
