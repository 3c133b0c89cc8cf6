#pragma once

#include "signals/T_on_off.h"
#include "signals/T_teplota.h"
#include "signals/T_ventil.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace ovex {

// Kind codes of a signal.
inline constexpr std::uint8_t kind_nepo = 0;  // not used
inline constexpr std::uint8_t kind_tepl = 1;  // temperature
inline constexpr std::uint8_t kind_onoff = 2; // on/off
inline constexpr std::uint8_t kind_vent = 3;  // valve

// State codes of a signal.
inline constexpr std::uint8_t state_nepo = 0; // not used
inline constexpr std::uint8_t state_nein = 1; // no value yet
inline constexpr std::uint8_t state_ok = 2;
inline constexpr std::uint8_t state_chyb = 3; // error
inline constexpr std::uint8_t state_nepr = 4; // not present

// One signal as the controller sends it, byte for byte:
//   byte 0: kind in bits 0-3, state in bits 4-7 (both signed 4-bit fields)
//   byte 1: force (non-zero: the terminal sets the value)
//   bytes 2-3: value, signed 16-bit little-endian
// Kept as raw bytes so the layout never depends on the compiler; a run of records is the wire form of a
// block.
class T_signal {
public:
    T_signal() = default;
    // A record from four bytes of a frame.
    static T_signal from_bytes(const std::uint8_t* four);

    // Codes 8-15 read back as -8 to -1: the fields are signed.
    int kind() const;
    int state() const;
    std::uint8_t force() const { return bytes_[1]; }
    std::int16_t value() const;

    T_teplota teplota() const { return T_teplota{value()}; }
    T_on_off on_off() const { return T_on_off{value()}; }
    T_ventil ventil() const { return T_ventil{value()}; }

    // Sets the kind from the low 4 bits of code and resets the state: "NeIn" for a used kind, "NePo" for
    // kind 0.
    void set_kind(std::uint8_t code);
    // Sets the state from the low 4 bits of code; the kind stays.
    void set_state(std::uint8_t code);
    void set_force(std::uint8_t force) { bytes_[1] = force; }
    void set_value(std::int16_t value);

    // The text the record is shown as. The states "NePo", "NeIn", "Chyb" and "Nepr" show "   ", "...",
    // "ERR" and "-x-"; otherwise the value as its kind reads it. A kind-0 record in any other state has no
    // text: the caller keeps what it showed before, so the result is empty then.
    std::optional<std::string> value_text() const;

    const std::uint8_t* bytes() const { return bytes_; }
    std::uint8_t* bytes() { return bytes_; }

private:
    std::optional<std::string> kind_text() const;

    std::uint8_t bytes_[4]{};
};

static_assert(sizeof(T_signal) == 4);
static_assert(std::is_standard_layout_v<T_signal>);
static_assert(std::is_trivially_copyable_v<T_signal>);

} // namespace ovex
