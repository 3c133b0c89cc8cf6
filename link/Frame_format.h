#pragma once

#include <cstdint>

namespace ovex::frame {

inline constexpr std::uint8_t header1 = 0x28;
inline constexpr std::uint8_t header2 = 0x93;
inline constexpr std::uint32_t length_offset = 2;
inline constexpr std::uint32_t command_offset = 4;
inline constexpr std::uint32_t address_offset = 5;
inline constexpr std::uint32_t address_size = 16;
inline constexpr std::uint32_t header_size = 21;
inline constexpr std::uint32_t checksum_size = 2;
// Header and checksum of a frame without sequence byte.
inline constexpr std::uint32_t overhead = header_size + checksum_size;
inline constexpr std::uint32_t min_length = 23;
inline constexpr std::uint32_t max_received_length = 300;
inline constexpr std::uint8_t sequence_flag = 0x80;
inline constexpr std::uint8_t command_mask = 0x7F;

inline constexpr bool has_sequence(std::uint8_t command_byte) {
    return (command_byte & sequence_flag) != 0;
}

// Frame offset of the first data byte; it follows the frame's own command byte.
inline constexpr std::uint32_t data_offset(std::uint8_t command_byte) {
    return has_sequence(command_byte) ? header_size + 1 : header_size;
}

// The checksum of a frame whose bytes 0 to length - 3 the sum covers.
inline constexpr std::uint16_t checksum_of(std::uint32_t byte_sum) {
    return static_cast<std::uint16_t>(0xFFFFu - byte_sum);
}

} // namespace ovex::frame
