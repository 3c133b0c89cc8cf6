#pragma once

#include <cstddef>

namespace ovex {

// One text field of the Wi-Fi settings payload. A text fits when it and its zero byte stay inside.
struct Wifi_field {
    std::size_t offset;
    std::size_t width;
    constexpr std::size_t max_text() const { return width - 1; }
    constexpr std::size_t end() const { return offset + width; }
};

// The data of the Wi-Fi command: the payload builder writes it, the trace leaves the key out of its lines.
inline constexpr std::size_t wifi_payload_size = 256;
inline constexpr Wifi_field wifi_security_field{0, 10};
inline constexpr Wifi_field wifi_ssid_field{10, 34};
inline constexpr Wifi_field wifi_key_field{44, 65};
inline constexpr Wifi_field wifi_ip_field{109, 147};

} // namespace ovex
