/*
 * Checks a fixed set of address windows, each slot being a start and a length, where a length of
 * zero makes the slot empty. Slots are visited by index, with empty ones skipped, and drop_first()
 * moves on to the next filled one. Sums are 32 bits wide, so range checks have to hold up when an
 * end wraps past zero.
 */
#include "flash/T_segment.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

// Windows 0x5000 to 0x8FFF and 0xA000 to 0x3FFFF, with empty slots before and between them and a
// gap in the addresses from 0x9000 to 0x9FFF.
T_segment slots_2_and_4() {
    T_segment windows;
    windows.start[2] = 0x5000;
    windows.length[2] = 0x4000;
    windows.start[4] = 0xA000;
    windows.length[4] = 0x36000;
    return windows;
}

TEST(Segment, ConstructionFillsSlotZeroOnly) {
    const T_segment empty;
    EXPECT_FALSE(empty.any());
    EXPECT_EQ(empty.first_start(), 0u);
    EXPECT_EQ(empty.first_length(), 0u);
    EXPECT_EQ(empty.total(), 0u);

    const T_segment config(0x5000, 0x4000);
    EXPECT_TRUE(config.any());
    EXPECT_EQ(config.start[0], 0x5000u);
    EXPECT_EQ(config.length[0], 0x4000u);
    for (int i = 1; i < T_segment::slots; ++i) {
        EXPECT_EQ(config.start[i], 0u);
        EXPECT_EQ(config.length[i], 0u);
    }
    // A start without a length is an empty slot.
    EXPECT_FALSE(T_segment(0x5000, 0).any());
}

TEST(Segment, DropFirstWalksTheSlotsInOrder) {
    T_segment windows = slots_2_and_4();
    windows.start[0] = 0x1234; // a start without a length is skipped
    EXPECT_EQ(windows.total(), 0x3A000u);
    EXPECT_EQ(windows.first_start(), 0x5000u);
    EXPECT_EQ(windows.first_length(), 0x4000u);
    windows.drop_first();
    // Dropping clears the slot where it stands; the later slots do not move down.
    EXPECT_EQ(windows.start[2], 0u);
    EXPECT_EQ(windows.first_start(), 0xA000u);
    EXPECT_EQ(windows.first_length(), 0x36000u);
    windows.drop_first();
    EXPECT_FALSE(windows.any());
    EXPECT_EQ(windows.start[0], 0x1234u);
    // With no filled slot left, dropping changes nothing, not even the start left over in slot 0.
    windows.drop_first();
    EXPECT_EQ(windows.start[0], 0x1234u);
}

TEST(Segment, TotalWrapsAt32Bits) {
    // 0xFFFFFFFF + 2 is 0x100000001, of which 32 bits keep 1.
    T_segment windows(0, 0xFFFFFFFF);
    windows.length[3] = 2;
    EXPECT_EQ(windows.total(), 1u);
}

TEST(Segment, ContainsWholeRangesInOneSlotWithoutWrapAround) {
    struct Case {
        std::uint32_t address;
        std::uint32_t count;
        bool inside;
    };
    const T_segment windows = slots_2_and_4();
    // The range of 0x1002 bytes at 0x8FFF begins in one window and ends in the other, but covers
    // the gap, so it is refused. 0xFFFFFFFF + 0x5001 and 0xFFFFF000 + 0x6000 both wrap to 0x5000.
    const Case cases[] = {
        {0x5000, 1, true},           {0x5000, 0x4000, true},  {0x8FF0, 16, true},
        {0x8FF8, 16, false},         {0x4FFF, 2, false},      {0x9000, 1, false},
        {0x9FF0, 0x20, false},       {0x8FFF, 0x1002, false}, {0xA000, 0x36000, true},
        {0x3FFFF, 1, true},          {0x40000, 1, false},     {0xFFFFFFFF, 0x5001, false},
        {0xFFFFF000, 0x6000, false}, {0x0, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows.contains(c.address, c.count), c.inside) << std::hex << c.address << " " << c.count;

    // A window at the very top of the address space still refuses ranges that wrap past zero.
    const T_segment top(0xFFFFFF00, 0xFF);
    // 0xFFFFFFF0 + 15 is 0xFFFFFFFF, exactly the window's end. One byte more wraps the end to 0.
    EXPECT_TRUE(top.contains(0xFFFFFFF0, 15));
    EXPECT_FALSE(top.contains(0xFFFFFFF8, 16));
    EXPECT_FALSE(top.contains(0xFFFFFFF0, 16));
    // Empty slots hold nothing, not even at address 0.
    EXPECT_FALSE(T_segment().contains(0, 1));
    EXPECT_FALSE(T_segment().contains(0, 0));
}

} // namespace
} // namespace ovex
