#pragma once

#include <cstdint>
#include <string>

namespace ovex {

// A valve position: the value itself, shown as a whole number.
struct T_ventil {
    std::int16_t value = 0;

    std::string text() const { return std::to_string(value); }
};

} // namespace ovex
