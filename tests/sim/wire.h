#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovex::sim::test {

using Bytes = std::vector<std::uint8_t>;
using Address = std::array<std::uint8_t, 16>;

// The simulator's address when nothing else is configured: "MIV-SIM", seven zeros, 12 34.
inline constexpr Address sim_address{0x4D, 0x49, 0x56, 0x2D, 0x53, 0x49, 0x4D, 0,
                                     0,    0,    0,    0,    0,    0,    0x12, 0x34};
inline constexpr Address zero_address{};

// A frame as the test expects it on the wire, written out field by field from the frame layout, with the
// checksum summed here rather than by the code under test.
Bytes wire_frame(std::uint8_t command, std::span<const std::uint8_t> data,
                 const Address& address = sim_address, std::optional<std::uint8_t> sequence = std::nullopt);

Bytes text_bytes(const std::string& text, bool zero = true);
void put_le32(Bytes& out, std::uint32_t value);
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at);
// A block request record: len, address, status 0, then data.
Bytes block_record(std::uint32_t len, std::uint32_t address, std::span<const std::uint8_t> data = {});

// Splits bytes that are a run of whole frames; empty when they are not.
std::vector<Bytes> split_frames(std::span<const std::uint8_t> bytes);
bool checksum_ok(std::span<const std::uint8_t> frame);

} // namespace ovex::sim::test
