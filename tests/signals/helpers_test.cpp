/*
 * Checks the small helpers that turn hex text into bytes and back, and those that copy and compare
 * byte blocks. The cases sit on the edges: characters just outside the digit ranges, half-valid
 * pairs, values above a nibble and a length of zero.
 */
#include "signals/My_util.h"
#include "signals/Rutiny.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace ovex {
namespace {

TEST(HexDigitValue, DigitsOfBothCasesAndTheFlagRule) {
    struct Case {
        char c;
        std::uint8_t value;
        bool valid;
    };
    // '/' and ':' enclose the decimal digits in ASCII, '@' and '`' come just before 'A' and 'a',
    // so a range check off by one shows up.
    const Case cases[] = {{'0', 0, true},   {'9', 9, true},  {'a', 10, true}, {'f', 15, true},
                          {'A', 10, true},  {'F', 15, true}, {'g', 0, false}, {'G', 0, false},
                          {':', 0, false},  {'/', 0, false}, {' ', 0, false}, {'@', 0, false},
                          {'\0', 0, false}, {'`', 0, false}};
    for (const auto& c : cases) {
        // Starts true because the function only ever clears it.
        bool ok = true;
        EXPECT_EQ(hex_digit_value(c.c, ok), c.value) << c.c;
        EXPECT_EQ(ok, c.valid) << c.c;
        EXPECT_EQ(is_hex_digit(c.c), c.valid) << c.c;
    }
    // A valid digit never sets a cleared flag again.
    bool ok = false;
    hex_digit_value('7', ok);
    EXPECT_FALSE(ok);
}

TEST(ByteOfTwoHexDigits, ValueAndPartialResult) {
    struct Case {
        const char* text;
        bool ok;
        std::uint8_t byte;
    };
    // A bad digit counts as 0 and the other keeps its place: "g1" gives 0x01, "1g" gives 0x10. In
    // "1" the terminator is the bad second digit.
    const Case cases[] = {{"00", true, 0x00},  {"5a", true, 0x5A},  {"FF", true, 0xFF}, {"e2", true, 0xE2},
                          {"g1", false, 0x01}, {"1g", false, 0x10}, {"1", false, 0x10}};
    for (const auto& c : cases) {
        // A start value no case expects shows that the byte is written on failure too.
        std::uint8_t byte = 0xAA;
        EXPECT_EQ(byte_of_two_hex_digits(c.text, byte), c.ok) << c.text;
        EXPECT_EQ(byte, c.byte) << c.text;
        EXPECT_EQ(are_two_hex_digits(c.text), c.ok) << c.text;
    }
}

TEST(HexDigitOfNibble, UpperCaseAndSpaceAbove15) {
    EXPECT_EQ(hex_digit_of_nibble(0), '0');
    EXPECT_EQ(hex_digit_of_nibble(9), '9');
    EXPECT_EQ(hex_digit_of_nibble(10), 'A');
    EXPECT_EQ(hex_digit_of_nibble(15), 'F');
    // The value is not masked to its low four bits, which would give '0' for 16 and 'F' for 255.
    EXPECT_EQ(hex_digit_of_nibble(16), ' ');
    EXPECT_EQ(hex_digit_of_nibble(255), ' ');

    std::string out = "xyz";
    two_hex_digits_of_byte(0x5A, out.data());
    EXPECT_EQ(out, "5Az") << "writes two digits and no terminator";
}

TEST(ByteBlocks, CopyAndCompareEveryByte) {
    std::array<std::uint8_t, 5> source{1, 2, 3, 4, 5};
    std::array<std::uint8_t, 5> target{};
    // Source comes first, unlike memcpy. The fifth byte stays 0, the difference the comparison
    // over 5 needs.
    copy_bytes(source.data(), target.data(), 4);
    EXPECT_EQ(target, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 0}));

    EXPECT_TRUE(bytes_equal(source.data(), target.data(), 4));
    EXPECT_FALSE(bytes_equal(source.data(), target.data(), 5)) << "a difference in the last byte counts";
    EXPECT_TRUE(bytes_equal(source.data(), target.data(), 0));
}

} // namespace
} // namespace ovex
