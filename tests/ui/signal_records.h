/*
 * Builds and compares signal records, so that tests can feed a display and check what it holds.
 */
#pragma once

#include "signals/T_signal.h"

#include <cstdint>
#include <cstring>

namespace ovex::test {

inline T_signal record_of(int kind, int state, std::int16_t value, std::uint8_t force = 0) {
    T_signal record;
    record.set_kind(static_cast<std::uint8_t>(kind));
    record.set_state(static_cast<std::uint8_t>(state));
    record.set_value(value);
    record.set_force(force);
    return record;
}

// Compares the raw bytes, so a difference in any field counts.
inline bool same_bytes(const T_signal& a, const T_signal& b) {
    return std::memcmp(a.bytes(), b.bytes(), 4) == 0;
}

} // namespace ovex::test
