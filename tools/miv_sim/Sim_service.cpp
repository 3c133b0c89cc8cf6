/*
 * Composes the reply texts for the clock, sensor detection and Wi-Fi commands from their raw
 * payloads. Each answer tests the payload length before it reads fixed positions, and a refusal is
 * itself an answer text. Nothing is stored or set here; the functions work on their arguments
 * alone.
 */
#include "tools/miv_sim/Sim_service.h"

#include <cstdio>

namespace ovex::sim {

namespace {

// A text field of the payload: up to its first zero byte, never past its own width. Control bytes would
// garble the terminal's log line, so they show as '?'.
std::string field_text(std::span<const std::uint8_t> data, std::size_t offset, std::size_t width) {
    std::string text;
    for (std::size_t i = offset; i < offset + width && i < data.size() && data[i] != 0; ++i)
        text.push_back(data[i] < 0x20 || data[i] == 0x7F ? '?' : static_cast<char>(data[i]));
    return text;
}

// Reads six bytes without a length check, so the caller has to test the size first. The order is
// hour, minute, second, day, month, years since 2000.
bool clock_in_range(std::span<const std::uint8_t> t) {
    return t[0] <= 23 && t[1] <= 59 && t[2] <= 59 && t[3] >= 1 && t[3] <= 31 && t[4] >= 1 && t[4] <= 12 &&
           t[5] <= 99;
}

} // namespace

std::string clock_answer(std::span<const std::uint8_t> data) {
    if (data.size() != 6 || !clock_in_range(data))
        return "clock not set: invalid time";
    char text[48];
    // The longest result has 32 characters and fits the buffer. The bytes 7, 5, 9, 1, 3, 24 give
    // "07:05:09 1.3.2024".
    std::snprintf(text, sizeof text, "clock set to %02u:%02u:%02u %u.%u.%u", data[0], data[1], data[2],
                  data[3], data[4], 2000u + data[5]);
    return text;
}

std::string sensor_detection_answer(std::span<const std::uint8_t> data) {
    if (data.size() != 1)
        return "sensor detection: invalid request";
    switch (data[0]) {
    case 0:
        return "sensor detection started";
    case 1:
        return "RF sensor int1 detection started";
    case 2:
        return "RF sensor int2 detection started";
    case 3:
        return "RF sensor ext detection started";
    default:
        return "sensor detection: unknown target " + std::to_string(data[0]);
    }
}

std::string wifi_answer(std::span<const std::uint8_t> data) {
    // The exact length makes the fixed field offsets below valid.
    if (data.size() != wifi_payload_size)
        return "wifi settings refused: invalid length";
    std::string security = field_text(data, wifi_security_offset, wifi_security_width);
    if (security.empty())
        security = "AUTO";
    // Only whether the key starts with a non-zero byte is reported; its text must stay out of the
    // answer.
    const bool has_key = data[wifi_key_offset] != 0;
    return "wifi settings stored: " + security + ", SSID \"" +
           field_text(data, wifi_ssid_offset, wifi_ssid_width) + "\", IP \"" +
           field_text(data, wifi_ip_offset, wifi_ip_width) + "\", " + (has_key ? "key set" : "no key");
}

} // namespace ovex::sim
