#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ovex {

// A temperature in tenths of a degree, as the controller stores it.
struct T_teplota {
    std::int16_t value = 0;

    // Tenths of a temperature in degrees, worked out in single precision: v * 10, nudged by 0.0001 away from
    // zero so that 0.3 lands on 3, then truncated (21.59 gives 215). Empty when the tenths do not fit 16 bits
    // or v is not a number: such a temperature has no stored form and must not wrap round.
    static std::optional<T_teplota> from_degrees(float degrees);

    // value * 0.1 with exactly one decimal and the application's decimal separator: 215 -> "21.5", -3 ->
    // "-0.3".
    std::string text() const;
};

} // namespace ovex
