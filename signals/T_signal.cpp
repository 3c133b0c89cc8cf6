/*
 * Packs and unpacks the four wire bytes of a signal and picks its display text. The state is
 * looked at first, and only a state without a fixed placeholder leads on to the text for the kind.
 */
#include "signals/T_signal.h"

namespace ovex {

namespace {

int signed_nibble(std::uint8_t nibble) {
    // Two's complement in 4 bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    return nibble >= 8 ? nibble - 16 : nibble;
}

} // namespace

T_signal T_signal::from_bytes(const std::uint8_t* four) {
    T_signal record;
    for (int i = 0; i < 4; ++i)
        record.bytes_[i] = four[i];
    return record;
}

int T_signal::kind() const {
    return signed_nibble(bytes_[0] & 0x0F);
}

int T_signal::state() const {
    return signed_nibble(static_cast<std::uint8_t>(bytes_[0] >> 4));
}

std::int16_t T_signal::value() const {
    // Low byte first: FD FF joins to 0xFFFD, which reads as -3.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[2] | (bytes_[3] << 8)));
}

void T_signal::set_kind(std::uint8_t code) {
    const std::uint8_t kind = code & 0x0F;
    bytes_[0] = static_cast<std::uint8_t>((bytes_[0] & 0xF0) | kind);
    // This overwrites the state, so a caller that wants another one must call set_state
    // afterwards.
    set_state(kind == kind_nepo ? state_nepo : state_nein);
}

void T_signal::set_state(std::uint8_t code) {
    bytes_[0] = static_cast<std::uint8_t>((bytes_[0] & 0x0F) | ((code & 0x0F) << 4));
}

void T_signal::set_value(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes_[2] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes_[3] = static_cast<std::uint8_t>(bits >> 8);
}

std::optional<std::string> T_signal::kind_text() const {
    switch (kind()) {
    case kind_nepo:
        // No text is not the same as blank text: the caller leaves its display unchanged.
        return std::nullopt;
    case kind_onoff:
        return on_off().text();
    case kind_vent:
        return ventil().text();
    default: // temperatures, and any kind code the terminal does not know
        return teplota().text();
    }
}

std::optional<std::string> T_signal::value_text() const {
    switch (state()) {
    case state_nepo:
        return "   ";
    case state_nein:
        return "...";
    case state_chyb:
        return "ERR";
    case state_nepr:
        return "-x-";
    default: // "Ok", and any state code the terminal does not know
        return kind_text();
    }
}

} // namespace ovex
