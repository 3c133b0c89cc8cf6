#include "flash/T_ihex_line.h"

#include "flash/Hex_pairs.h"
#include "signals/Messages.h"
#include "signals/Rutiny.h"

#include <string>

namespace ovex {

namespace {

constexpr std::uint8_t type_data = 0x00;
constexpr std::uint8_t type_segment = 0x02;
constexpr std::uint8_t type_linear = 0x04;
constexpr std::uint8_t type_start_linear = 0x05;

std::uint32_t word_at(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} * 256 + bytes[1];
}

} // namespace

T_ihex_line::T_ihex_line(Message_box& box) : box_(box) {}

void T_ihex_line::reset() {
    bytes.fill(0);
    type = 0;
    data_count = 0;
    decoded = 0;
    offset = 0;
    base = 0;
    valid = false;
}

bool T_ihex_line::parse(std::string_view line) {
    valid = false;
    const bool type_is_hex = line.size() >= 9 && byte_of_two_hex_digits(line.data() + 7, type);
    if (line.empty() || line[0] != ':' || !type_is_hex || type > type_start_linear)
        return false;
    decoded = decode_hex_pairs(line.substr(1), bytes.data(), capacity);
    if (type == type_start_linear)
        box_.show(Message_kind::plain, std::string(msg_text(msg_unimplemented_hex)));
    valid = decoded > 0 && checksum_matches() && holds_its_fields() &&
            only_blanks_after_pairs(line.substr(1), decoded);
    if (valid)
        apply();
    return valid;
}

bool T_ihex_line::has_data() const {
    return valid && type == type_data;
}

// The last decoded pair is the checksum; further pairs on the line therefore spoil it.
bool T_ihex_line::checksum_matches() const {
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i + 1 < decoded; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return bytes[decoded - 1] == static_cast<std::uint8_t>(-sum);
}

// The pairs on the line must be exactly count, address, type, data and checksum. A record that runs short
// would take its fields from an earlier, longer line; one with a spare pair after its checksum passes the
// checksum by chance whenever that pair is 00.
bool T_ihex_line::holds_its_fields() const {
    if (std::uint32_t{bytes[0]} + 5 != decoded)
        return false;
    switch (type) {
    case type_segment:
    case type_linear:
        return decoded >= 7;
    default:
        return true;
    }
}

void T_ihex_line::apply() {
    switch (type) {
    case type_data:
        data_count = bytes[0];
        offset = word_at(&bytes[1]);
        break;
    case type_segment:
        base = word_at(&bytes[4]) * 16;
        break;
    case type_linear:
        // The low 16 bits of a base set by a type 02 record stay.
        base = (base & 0xFFFF) + word_at(&bytes[4]) * 65536;
        break;
    default:
        break;
    }
}

} // namespace ovex
