#pragma once

#include <string>
#include <string_view>

namespace ovex {

// A port is named "COM" and a number 0..99 written without a leading zero; no other text names one.
bool is_port_name(std::string_view name);

// The number of a valid port name, or -1 for any other text.
int port_number(std::string_view name);

// "COM" followed by the number.
std::string port_name(int number);

} // namespace ovex
