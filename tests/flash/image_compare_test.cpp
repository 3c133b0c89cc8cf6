/*
 * Compares two equally long byte blocks and turns their differences into address ranges and
 * readable text. differing_ranges finds the ranges, differing_bytes adds up their counts, and the
 * text functions print them. The blocks start at index 0, so the base address passed along turns
 * an index into the address shown.
 */
#include "flash/Image_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Neighbouring bytes differ by 3 modulo 256, so reading at a wrong offset shows.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return bytes;
}

TEST(Image_compare, RunsOfDifferencesCloseTogetherAreOneRange) {
    const Bytes a = pattern(0x4000);
    const struct {
        const char* what;
        std::vector<std::size_t> changed;
        std::vector<Differing_range> ranges;
    } cases[] = {
        {"none", {}, {}},
        {"one byte", {0x10}, {{0x5010, 0x5011, 1}}},
        {"first and last", {0, 0x3FFF}, {{0x5000, 0x5001, 1}, {0x8FFF, 0x9000, 1}}},
        // Seven equal bytes between two differences join them; eight keep them apart.
        {"joined", {0x20, 0x28}, {{0x5020, 0x5029, 2}}},
        {"apart", {0x20, 0x29}, {{0x5020, 0x5021, 1}, {0x5029, 0x502A, 1}}},
        {"a run", {0x100, 0x101, 0x102, 0x103}, {{0x5100, 0x5104, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = a;
        // Flipping all bits guarantees a changed byte, whatever the pattern holds there.
        for (const std::size_t at : c.changed)
            b[at] ^= 0xFF;
        const std::vector<Differing_range> ranges = differing_ranges(a, b, 0x5000);
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(differing_bytes(ranges), c.changed.size());
    }
}

TEST(Image_compare, TheTextShowsEachRangeWithBothSidesAndMarksTheDifferences) {
    Bytes a(0x40, 0x11);
    Bytes b = a;
    b[0x12] = 0xAB;
    b[0x13] = 0xCD;
    const std::string text = comparison_text(a, b, 0x5000, "controller COM7", "image");
    // The row starts at 0x5010, the multiple of 16 below the first difference, and carets mark
    // both sides.
    EXPECT_EQ(text, "controller COM7 and image differ: 2 bytes in 1 range from 0x5000 to 0x503F.\n"
                    "\n"
                    "0x5012-0x5013: 2 bytes differ\n"
                    "address   controller COM7                                   image\n"
                    "0x5010    11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11   "
                    "11 11 AB CD 11 11 11 11 11 11 11 11 11 11 11 11\n"
                    "                ^^ ^^                                             ^^ ^^\n");
    EXPECT_EQ(comparison_text(a, a, 0x5000, "a.miv1", "b.miv1"),
              "a.miv1 and b.miv1 are the same: 64 bytes compared from 0x5000 to 0x503F.\n");
}

TEST(Image_compare, ARangeShowsItsBytesUpToALimit) {
    Bytes a = pattern(0x40);
    const Differing_range range{0x5002, 0x5006, 4};
    // The stored end 0x5006 is exclusive; the text prints the last address inside.
    EXPECT_EQ(range_text(range), "0x5002-0x5005");
    // Index 2 holds 2 * 3 + 1 = 7. Dots appear only when the limit cuts bytes off.
    EXPECT_EQ(range_bytes(a, 0x5000, range, 8), "07 0A 0D 10");
    EXPECT_EQ(range_bytes(a, 0x5000, range, 2), "07 0A ...");
}

} // namespace
} // namespace ovex
