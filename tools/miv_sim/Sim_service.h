#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ovex::sim {

// Field layout of the Wi-Fi settings (command 100); the key field is never shown anywhere.
inline constexpr std::size_t wifi_payload_size = 256;
inline constexpr std::size_t wifi_security_offset = 0, wifi_security_width = 10;
inline constexpr std::size_t wifi_ssid_offset = 10, wifi_ssid_width = 34;
inline constexpr std::size_t wifi_key_offset = 44, wifi_key_width = 65;
inline constexpr std::size_t wifi_ip_offset = 109, wifi_ip_width = 147;

// The text the controller answers the service commands with.
std::string clock_answer(std::span<const std::uint8_t> data);            // command 21
std::string sensor_detection_answer(std::span<const std::uint8_t> data); // command 51
std::string wifi_answer(std::span<const std::uint8_t> data);             // command 100

} // namespace ovex::sim
