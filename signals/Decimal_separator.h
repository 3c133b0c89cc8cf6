#pragma once

#include <string>

namespace ovex {

// The separator shown between the whole and the tenths of a temperature. The application sets it once at
// start-up from the user's locale (UTF-8, e.g. "," or "."); the core itself never asks the system. Default
// ".".
void set_decimal_separator(std::string separator);
const std::string& decimal_separator();

} // namespace ovex
