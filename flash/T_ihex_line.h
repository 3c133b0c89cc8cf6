#pragma once

#include "log/Message_box.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ovex {

// Intel HEX line codec. Keeps the result of the last line until the next parse, and the upper address
// (`base`) set by record types 02 and 04 from line to line.
class T_ihex_line {
public:
    static constexpr std::uint32_t capacity = 300;
    static constexpr std::uint32_t data_at = 4; // data follows count, offset and type

    // The type 05 record reports through box, which must outlive the codec.
    explicit T_ihex_line(Message_box& box);

    // base 0 and the last-line fields cleared.
    void reset();
    // True when line (without its line end) is an accepted Intel HEX record, followed by blanks at most.
    bool parse(std::string_view line);
    // The last line was accepted and is a data record (type 00).
    bool has_data() const;
    // base + offset of the last data record, kept in 64 bits so an address past 0xFFFFFFFF stays visible.
    std::uint64_t address() const { return std::uint64_t{base} + offset; }
    const std::uint8_t* data() const { return bytes.data() + data_at; }

    std::array<std::uint8_t, capacity> bytes{}; // decoded pairs, count up to the checksum
    std::uint8_t type = 0;
    std::uint32_t data_count = 0; // byte count of the last data record
    std::uint32_t decoded = 0;    // pairs decoded from the last line
    std::uint32_t offset = 0;     // 16-bit address field of the last data record
    std::uint32_t base = 0;
    bool valid = false;

private:
    bool checksum_matches() const;
    bool holds_its_fields() const;
    void apply();

    Message_box& box_;
};

} // namespace ovex
