#pragma once

#include <array>
#include <cstdint>

namespace ovex {

// The block record that is the data field of the four bootloader frames: len, address and status, each
// little-endian, then up to 256 data bytes.
struct T_kom_data {
    static constexpr std::uint32_t header_size = 12;
    static constexpr std::uint32_t block_max = 256;
    // A received frame carries up to 300 - 23 data bytes; the record takes them all.
    static constexpr std::uint32_t capacity = 300 - 23;

    std::uint32_t len = 0;
    std::uint32_t address = 0;
    std::uint32_t status = 0;
    std::array<std::uint8_t, capacity - header_size> data{};

    // The record as it goes out: header_size + data_count bytes, data_count at most block_max.
    std::array<std::uint8_t, header_size + block_max> encode(std::uint32_t data_count) const;
    // Filled from a frame's data field of size bytes; bytes beyond the record are not taken. Before the copy
    // the record reads len 256, address 0, status 0, as a short frame leaves it.
    static T_kom_data decode(const std::uint8_t* bytes, std::uint32_t size);
};

} // namespace ovex
