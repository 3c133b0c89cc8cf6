#include "signals/T_teplota.h"

#include "signals/Decimal_separator.h"

#include <cstdlib>

namespace ovex {

std::optional<T_teplota> T_teplota::from_degrees(float degrees) {
    float tenths = degrees * 10.0f;
    if (degrees > 0.0f)
        tenths = tenths + 0.0001f;
    else
        tenths = tenths - 0.0001f;
    // Written so that NaN fails too; truncation keeps anything strictly inside these bounds within 16 bits.
    if (!(tenths > -32769.0f && tenths < 32768.0f))
        return std::nullopt;
    return T_teplota{static_cast<std::int16_t>(static_cast<int>(tenths))};
}

// Whole tenths are printed digit by digit: this gives the same text as rounding value * 0.1 to one decimal,
// for every 16-bit value, without any locale or floating point in the way.
std::string T_teplota::text() const {
    const int magnitude = std::abs(static_cast<int>(value));
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(magnitude / 10);
    out += decimal_separator();
    out += static_cast<char>('0' + magnitude % 10);
    return out;
}

} // namespace ovex
