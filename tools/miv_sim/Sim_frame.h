#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ovex::sim {

using Bytes = std::vector<std::uint8_t>;
using Sim_address = std::array<std::uint8_t, 16>;

inline constexpr std::uint8_t header_1 = 0x28;
inline constexpr std::uint8_t header_2 = 0x93;
inline constexpr std::size_t frame_overhead = 23; // header, length, command, address, checksum
inline constexpr std::size_t frame_min = 23;
inline constexpr std::size_t frame_max = 300; // the terminal takes nothing longer, so neither do we
inline constexpr std::size_t address_offset = 5;
inline constexpr std::uint8_t sequence_bit = 0x80;

// Command numbers on the controller's side of the link.
enum Command : std::uint8_t {
    cmd_text = 0,
    cmd_ping = 1,
    cmd_ping_answer = 2,
    cmd_echo = 3,
    cmd_echo_answer = 4,
    cmd_boot_read = 5,
    cmd_boot_read_answer = 6,
    cmd_boot_write = 7,
    cmd_boot_write_answer = 8,
    cmd_block1_write = 11,
    cmd_block1_read = 12,
    cmd_block1_answer = 13,
    cmd_block2_write = 18,
    cmd_block2_read = 19,
    cmd_block2_answer = 20,
    cmd_set_clock = 21,
    cmd_sensor_detection = 51,
    cmd_wifi = 100,
};

// Framing of one outgoing frame: protocol 2 adds the sequence byte after the address.
struct Framing {
    bool protocol2 = false;
    std::uint8_t sequence = 0;
};

// 0xFFFF less the byte sum of everything before the checksum, low 16 bits.
std::uint16_t frame_checksum(std::span<const std::uint8_t> covered);

// One whole frame as the controller sends it.
Bytes build_frame(std::uint8_t command, const Sim_address& address, Framing framing,
                  std::span<const std::uint8_t> data);

// A received frame that passed its checksum, copied out of the input stream.
struct Frame {
    Bytes bytes;

    std::uint8_t command_byte() const { return bytes[4]; }
    std::uint8_t command() const { return command_byte() & 0x7F; }
    bool has_sequence() const { return (command_byte() & sequence_bit) != 0; }
    std::uint8_t sequence() const { return has_sequence() ? bytes[21] : 0; }
    // False for a protocol-2 frame too short to hold its sequence byte.
    bool well_formed() const { return !has_sequence() || bytes.size() >= frame_min + 1; }
    std::span<const std::uint8_t> data() const;
};

} // namespace ovex::sim
