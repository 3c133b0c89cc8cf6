#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {

// A stretch of two images that differ: from start to end (exclusive), with how many of its bytes differ.
// Runs of differing bytes closer than join_gap equal bytes are one range, so a changed record reads as one.
struct Differing_range {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t differing = 0;
    bool operator==(const Differing_range&) const = default;
};

inline constexpr std::uint32_t join_gap = 8;

// The ranges where a and b differ; base is the address of their first byte. Both must be as long.
std::vector<Differing_range> differing_ranges(std::span<const std::uint8_t> a,
                                              std::span<const std::uint8_t> b, std::uint32_t base);
std::uint32_t differing_bytes(const std::vector<Differing_range>& ranges);

// The comparison as text one can copy: a summary line, then each range with its byte count and its rows of
// 16 bytes side by side, the differing bytes marked beneath. The names head the two columns.
std::string comparison_text(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::uint32_t base, std::string_view a_name, std::string_view b_name);

// "0x5010-0x5013"
std::string range_text(const Differing_range& range);
// The range's bytes of one side as hex pairs, at most limit of them, "..." after a longer range.
std::string range_bytes(std::span<const std::uint8_t> image, std::uint32_t base, const Differing_range& range,
                        std::size_t limit);

} // namespace ovex
