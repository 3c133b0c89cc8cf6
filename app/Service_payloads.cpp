/*
 * Lays out the byte payloads of the Wi-Fi and clock commands from plain texts and numbers.
 */
#include "app/Service_payloads.h"

#include <algorithm>

namespace ovex {

namespace {

void put_text(Wifi_payload& payload, const Wifi_field& field, std::string_view text) {
    const std::size_t count = std::min(text.size(), field.max_text());
    std::copy_n(text.begin(), count, payload.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

std::uint8_t byte_of(int value) {
    return static_cast<std::uint8_t>(value);
}

} // namespace

Wifi_payload wifi_payload(const Wifi_texts& texts) {
    // The zeroed array supplies each text's terminating byte, since put_text copies none.
    Wifi_payload payload{};
    if (texts.security != wifi_auto_security)
        put_text(payload, wifi_security_field, texts.security);
    put_text(payload, wifi_ssid_field, texts.ssid);
    put_text(payload, wifi_key_field, texts.key);
    put_text(payload, wifi_ip_field, texts.ip);
    return payload;
}

Clock_payload clock_payload(const Local_time& time) {
    // The second modulo keeps negative years within 0 to 99: 2026 gives 26 and -1 gives 99.
    const int year = ((time.year % 100) + 100) % 100;
    return {byte_of(time.hour), byte_of(time.minute), byte_of(time.second),
            byte_of(time.day),  byte_of(time.month),  byte_of(year)};
}

} // namespace ovex
