#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovex {

// Motorola S-record line codec: parses one line into address, byte count and data, and writes S3 lines.
// Nothing is carried from one line to the next.
class T_srec_line {
public:
    static constexpr std::uint32_t capacity = 300;

    // True when line (without its line end) is an accepted S-record, followed by blanks at most.
    bool parse(std::string_view line);
    // The last line was accepted and is S1, S2 or S3.
    bool has_data() const;
    // Start of the data of the last line; null for a record type that carries none.
    const std::uint8_t* data() const { return data_at ? bytes.data() + *data_at : nullptr; }

    // One S3 record for count bytes from data at address, without a line end. Empty when count is 0 or
    // too large for the one-byte count field (more than 250).
    static std::string write_line(const std::uint8_t* data, std::uint32_t address, std::uint32_t count);

    std::array<std::uint8_t, capacity> bytes{}; // decoded pairs, count up to the checksum
    char lead = ' ';
    char kind = ' ';
    std::uint32_t data_count = 0; // count minus address bytes minus 1
    std::uint32_t check_index = 0;
    std::uint32_t address = 0;
    std::optional<std::uint32_t> data_at;
    bool valid = false;

private:
    bool interpret(std::uint32_t decoded);
};

} // namespace ovex
