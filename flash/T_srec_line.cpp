#include "flash/T_srec_line.h"

#include "flash/Hex_pairs.h"
#include "signals/Rutiny.h"

namespace ovex {

namespace {

struct Layout {
    std::uint32_t address_bytes; // 0: the type is not accepted
    bool address_kept;           // the address field is reported, not 0
    bool carries_data;
};

// S4 is reserved and has no defined layout. S6 is the 24-bit record count that srec_cat writes for long
// files; it is read like S5 with a three-byte field.
Layout layout_of(char kind) {
    switch (kind) {
    case '0':
    case '1':
        return {2, true, true};
    case '2':
        return {3, true, true};
    case '3':
        return {4, true, true};
    case '5':
        return {2, true, false};
    case '6':
        return {3, true, false};
    case '7':
        return {4, false, false};
    case '8':
        return {3, false, false};
    case '9':
        return {2, false, false};
    default:
        return {0, false, false};
    }
}

std::uint32_t big_endian(const std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

bool T_srec_line::parse(std::string_view line) {
    lead = line.size() > 0 ? line[0] : '\0';
    kind = line.size() > 1 ? line[1] : '\0';
    valid = false;
    if (lead != 'S' || kind < '0' || kind > '9')
        return false;
    const std::uint32_t decoded = decode_hex_pairs(line.substr(2), bytes.data(), capacity);
    valid = decoded > 0 && interpret(decoded) && only_blanks_after_pairs(line.substr(2), decoded);
    return valid;
}

bool T_srec_line::interpret(std::uint32_t decoded) {
    const Layout layout = layout_of(kind);
    const std::uint32_t count = bytes[0];
    // The checksum is the last pair on the line: a count beyond the decoded pairs would read an earlier
    // line's bytes, and pairs after the checksum would be data nobody takes.
    if (layout.address_bytes == 0 || count < layout.address_bytes + 1 || count + 1 != decoded)
        return false;
    check_index = count;
    data_count = count - layout.address_bytes - 1;
    address = layout.address_kept ? big_endian(&bytes[1], layout.address_bytes) : 0;
    data_at.reset();
    if (layout.carries_data)
        data_at = 1 + layout.address_bytes;
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < check_index; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return bytes[check_index] == static_cast<std::uint8_t>(0xFF - sum);
}

bool T_srec_line::has_data() const {
    return valid && (kind == '1' || kind == '2' || kind == '3');
}

std::string T_srec_line::write_line(const std::uint8_t* data, std::uint32_t address, std::uint32_t count) {
    if (count == 0 || count > 250)
        return {};
    std::array<std::uint8_t, 256> record{};
    std::uint32_t n = 0;
    record[n++] = static_cast<std::uint8_t>(count + 5);
    for (int shift = 24; shift >= 0; shift -= 8)
        record[n++] = static_cast<std::uint8_t>(address >> shift);
    for (std::uint32_t i = 0; i < count; ++i)
        record[n++] = data[i];
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum = static_cast<std::uint8_t>(sum + record[i]);
    record[n++] = static_cast<std::uint8_t>(0xFF - sum);

    std::string line(2 + 2 * n, 'S');
    line[1] = '3';
    for (std::uint32_t i = 0; i < n; ++i)
        two_hex_digits_of_byte(record[i], &line[2 + 2 * i]);
    return line;
}

} // namespace ovex
