#pragma once

#include <cstdint>
#include <string>

namespace ovex {

// An on/off signal: any non-zero value is on.
struct T_on_off {
    std::int16_t value = 0;

    bool on() const { return value != 0; }
    std::string text() const { return on() ? "1" : "0"; }
};

} // namespace ovex
