#pragma once

#include <array>
#include <cstdint>

namespace ovex {

// Up to five address windows that confine loads, saves and transfers. A slot with length 0 is empty.
// Where the list travels as plain integers, the five starts come first, then the five lengths.
class T_segment {
public:
    static constexpr int slots = 5;

    T_segment() = default;
    T_segment(std::uint32_t first_start, std::uint32_t first_length);

    bool any() const;
    // Start and length of the lowest slot in use; 0 when all slots are empty.
    std::uint32_t first_start() const;
    std::uint32_t first_length() const;
    // Empties the lowest slot in use.
    void drop_first();
    // Sum of the five lengths, wrapping at 32 bits like the controller's own counters.
    std::uint32_t total() const;
    // Whether one slot holds every address of [address, address + count). The end is computed in 64 bits,
    // so a range running past 0xFFFFFFFF is in no slot.
    bool contains(std::uint32_t address, std::uint32_t count) const;

    std::array<std::uint32_t, slots> start{};
    std::array<std::uint32_t, slots> length{};

private:
    int first_used() const;
};

} // namespace ovex
