#pragma once

#include "link/Wifi_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ovex {

// The security type that the controller takes as its default; it goes out as an empty field.
inline constexpr std::string_view wifi_auto_security = "AUTO";

// The box texts in the system's 8-bit encoding.
struct Wifi_texts {
    std::string_view security;
    std::string_view ssid;
    std::string_view key;
    std::string_view ip;
};

using Wifi_payload = std::array<std::uint8_t, wifi_payload_size>;

// Every byte not written is 0. A text longer than its field is cut so that its zero byte still fits: the
// next field must never be overwritten.
Wifi_payload wifi_payload(const Wifi_texts& texts);

// The PC's local time as the clock command carries it.
struct Local_time {
    int hour;
    int minute;
    int second;
    int day;   // 1 to 31
    int month; // 1 to 12
    int year;  // full year, such as 2026
};

using Clock_payload = std::array<std::uint8_t, 6>;

// Hour, minute, second, day, month, year modulo 100.
Clock_payload clock_payload(const Local_time& time);

// The detection target byte of each sensor-detection button.
enum class Sensor_target : std::uint8_t { all = 0, rf_int1 = 1, rf_int2 = 2, rf_ext = 3 };

constexpr std::uint8_t sensor_payload(Sensor_target target) {
    return static_cast<std::uint8_t>(target);
}

} // namespace ovex
