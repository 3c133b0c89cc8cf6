#include "flash/T_ihex_line.h"
#include "flash/T_srec_line.h"
#include "support/recording_message_box.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An accepted line without data is a record of another type. `address` and `data` are compared
// just when has_data is set, while base_after is checked for rejected lines too. The address has
// 64 bits because base plus offset may exceed 32.
struct Ihex_case {
    const char* line;
    std::uint32_t base_before;
    bool accepted;
    bool has_data;
    std::uint64_t address; // of a data record
    Bytes data;
    std::uint32_t base_after;
};

TEST(IhexLine, RecordsOfTheFormatAndTheirFaults) {
    const Ihex_case cases[] = {
        {":0400100001020304E2", 0, true, true, 0x0010, {1, 2, 3, 4}, 0},
        {":0400100001020304e2", 0, true, true, 0x0010, {1, 2, 3, 4}, 0},
        {":0400100001020304E2   ", 0, true, true, 0x0010, {1, 2, 3, 4}, 0},
        {":0400100001020304E2\r", 0, true, true, 0x0010, {1, 2, 3, 4}, 0},
        {":0400000001020304F2", 0x10000, true, true, 0x10000, {1, 2, 3, 4}, 0x10000},
        // base + offset is not folded back into 32 bits.
        {":01FFFF00AA57", 0xFFFFFFF0, true, true, 0x10000FFEF, {0xAA}, 0xFFFFFFF0},
        // Fewer data bytes than pairs, with a checksum that matches all the pairs.
        {":0200100001020304E4", 0, false, false, 0, {}, 0},
        {":00000001FF", 0x30000, true, false, 0, {}, 0x30000},
        {":020000040001F9", 0, true, false, 0, {}, 0x10000},
        {":020000021000EC", 0, true, false, 0, {}, 0x10000},
        {":020000040002F8", 0x10000, true, false, 0, {}, 0x20000},
        {":020000040002F8", 0x12340, true, false, 0, {}, 0x22340},
        {":020000021234B6", 0x50000, true, false, 0, {}, 0x12340},
        {":0400000300001000E9", 0x10000, true, false, 0, {}, 0x10000},
        {":0400100001020304E3", 0, false, false, 0, {}, 0},
        {":0400100001020304E200", 0, false, false, 0, {}, 0},
        // Nothing but blanks may follow the checksum: not a record joined on, nor half a pair.
        {":0400100001020304E2 \t", 0, true, true, 0x0010, {1, 2, 3, 4}, 0},
        {":00000001FF:020000040001F9", 0, false, false, 0, {}, 0},
        {":0400100001020304E2:00000001FF", 0, false, false, 0, {}, 0},
        {":0400100001020304E2A", 0, false, false, 0, {}, 0},
        {":0400100001020304E2 x", 0, false, false, 0, {}, 0},
        {"0400100001020304E2", 0, false, false, 0, {}, 0},
        {":00000006FA", 0, false, false, 0, {}, 0},
        {":000000FF01", 0, false, false, 0, {}, 0},
        {":040010000102G304E2", 0, false, false, 0, {}, 0},
        {":", 0, false, false, 0, {}, 0},
        {":00000", 0, false, false, 0, {}, 0},
        {"", 0, false, false, 0, {}, 0},
        // The byte count runs past the pairs on the line (checksum of the decoded pairs matches).
        {":0800100001020304DE", 0, false, false, 0, {}, 0},
        // Type 04 without its two address bytes; a rejected line leaves base alone.
        {":FC000004", 0x70000, false, false, 0, {}, 0x70000},
        {":020000040001F8", 0x70000, false, false, 0, {}, 0x70000},
    };
    for (const auto& c : cases) {
        test::Recording_message_box box;
        T_ihex_line ihex(box);
        // A long earlier line leaves bytes behind that a short record must not pick up.
        ASSERT_TRUE(ihex.parse(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00"));
        ihex.base = c.base_before;
        EXPECT_EQ(ihex.parse(c.line), c.accepted) << c.line;
        EXPECT_EQ(ihex.valid, c.accepted) << c.line;
        EXPECT_EQ(ihex.has_data(), c.has_data) << c.line;
        EXPECT_EQ(ihex.base, c.base_after) << c.line;
        if (c.has_data) {
            EXPECT_EQ(ihex.address(), c.address) << c.line;
            EXPECT_EQ(Bytes(ihex.data(), ihex.data() + ihex.data_count), c.data) << c.line;
        }
        EXPECT_TRUE(box.shown.empty()) << c.line;
    }
}

// Type 05 is accepted and leaves the base alone, but unlike the records in the table above it
// shows a box.
TEST(IhexLine, StartLinearAddressShowsItsMessageAndIsAccepted) {
    test::Recording_message_box box;
    T_ihex_line ihex(box);
    ihex.base = 0x20000;
    EXPECT_TRUE(ihex.parse(":0400000500000000F7"));
    EXPECT_FALSE(ihex.has_data());
    EXPECT_EQ(ihex.base, 0x20000u);
    const std::vector<test::Recording_message_box::Shown> expected{
        {Message_kind::plain, "Unimplemented feature in the INTEL HEX file!"}};
    EXPECT_EQ(box.shown, expected);
}

TEST(IhexLine, ResetClearsBaseAndLastLine) {
    test::Recording_message_box box;
    T_ihex_line ihex(box);
    ASSERT_TRUE(ihex.parse(":020000040001F9"));
    // Leaves offset 0x0010 and data behind, so that the checks after reset() have something to
    // find cleared.
    ASSERT_TRUE(ihex.parse(":0400100001020304E2"));
    ihex.reset();
    EXPECT_EQ(ihex.base, 0u);
    EXPECT_FALSE(ihex.has_data());
    EXPECT_EQ(ihex.offset, 0u);
}

// `address` and `data` count just when has_data is set.
struct Srec_case {
    const char* line;
    bool accepted;
    bool has_data;
    std::uint32_t address;
    Bytes data;
};

TEST(SrecLine, RecordsOfTheFormatAndTheirFaults) {
    const Bytes sixteen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Srec_case cases[] = {
        {"S306000050005554", true, true, 0x5000, {0x55}},
        {"S306000050005554\r", true, true, 0x5000, {0x55}},
        {"S306000050005554 \t", true, true, 0x5000, {0x55}},
        // Nothing but blanks may follow the checksum: no pair, no record joined on, no stray character.
        {"S30600005000555400", false, false, 0, {}},
        {"S306000050005554S9030000FC", false, false, 0, {}},
        {"S3060000500055545", false, false, 0, {}},
        {"S306000050005554;", false, false, 0, {}},
        {"S1130000000102030405060708090A0B0C0D0E0F74", true, true, 0x0000, sixteen},
        {"S1130000000102030405060708090a0b0c0d0e0f74", true, true, 0x0000, sixteen},
        {"S20501000055A4", true, true, 0x10000, {0x55}},
        {"S309FFFFFFF8AABBCCDDF3", true, true, 0xFFFFFFF8, {0xAA, 0xBB, 0xCC, 0xDD}},
        {"S00600004844521B", true, false, 0, {}},
        {"S5030004F8", true, false, 0, {}},
        {"S604000004F7", true, false, 0, {}},
        {"S70500000000FA", true, false, 0, {}},
        {"S804000000FB", true, false, 0, {}},
        {"S9030000FC", true, false, 0, {}},
        {"S306000050005555", false, false, 0, {}},
        {"S4030000FC", false, false, 0, {}},
        {"S30400000000FB", false, false, 0, {}},   // count shorter than the address
        {"S307000050005553", false, false, 0, {}}, // count longer than the line
        {"S3FF000050005554", false, false, 0, {}},
        {"SA06000050005554", false, false, 0, {}},
        {"s306000050005554", false, false, 0, {}},
        {":0400100001020304E2", false, false, 0, {}},
        {"S3", false, false, 0, {}},
        {"S", false, false, 0, {}},
        {"", false, false, 0, {}},
    };
    for (const auto& c : cases) {
        T_srec_line srec;
        // Leaves a long line's bytes behind, which a short record must not pick up as its checksum.
        ASSERT_TRUE(srec.parse("S315" + std::string(40, '0') + "EA"));
        EXPECT_EQ(srec.parse(c.line), c.accepted) << c.line;
        EXPECT_EQ(srec.has_data(), c.has_data) << c.line;
        if (c.has_data) {
            EXPECT_EQ(srec.address, c.address) << c.line;
            EXPECT_EQ(Bytes(srec.data(), srec.data() + srec.data_count), c.data) << c.line;
        }
    }
}

TEST(SrecLine, WriteLineExamplesAndRoundTrip) {
    const std::uint8_t one = 0x55;
    EXPECT_EQ(T_srec_line::write_line(&one, 0x5000, 1), "S306000050005554");

    // The sum 15+50+16*FF is 1055 in hex, and the complement of its low byte 55 is AA.
    const Bytes erased(16, 0xFF);
    EXPECT_EQ(T_srec_line::write_line(erased.data(), 0x5000, 16),
              "S31500005000" + std::string(32, 'F') + "AA");

    // Steps of 17 wrap past 0xFF (the seventh byte is 0x0B) and give sixteen different values, so
    // a shifted or repeated byte shows.
    Bytes counting(16);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(0xA5 + 17 * i);
    // Covers zero, an address off a 16-byte boundary, one with four different bytes, and one whose
    // sixteen bytes end exactly at the top of the 32-bit range.
    for (const std::uint32_t address : {0x0u, 0x5008u, 0x12345678u, 0xFFFFFFF0u}) {
        for (std::uint32_t count = 1; count <= 16; ++count) {
            const std::string line = T_srec_line::write_line(counting.data(), address, count);
            // "S3" and then two digits each for the count, four address bytes, the data and the
            // checksum: one data byte gives 2 + 2 * 7 = 16 characters.
            ASSERT_EQ(line.size(), 2 + 2 * (count + 6));
            // Just upper-case digits and the S may occur, so the line comes without a line end.
            EXPECT_EQ(line.find_first_not_of("S30123456789ABCDEF"), std::string::npos) << line;
            T_srec_line srec;
            ASSERT_TRUE(srec.parse(line)) << line;
            EXPECT_EQ(srec.kind, '3');
            EXPECT_EQ(srec.address, address);
            EXPECT_EQ(Bytes(srec.data(), srec.data() + srec.data_count),
                      Bytes(counting.begin(), counting.begin() + count));
        }
    }
}

// The count byte holds at most 255, and address and checksum take 5 of that. 250 data bytes just
// fit; 251 would need 256 and gives an empty string, as does a count of zero.
TEST(SrecLine, WriteLineRefusesCountsTheRecordCannotHold) {
    const Bytes data(300, 0);
    EXPECT_EQ(T_srec_line::write_line(data.data(), 0, 0), "");
    EXPECT_EQ(T_srec_line::write_line(data.data(), 0, 251), "");
    EXPECT_EQ(T_srec_line::write_line(data.data(), 0, 250).size(), 2u + 2 * 256);
}

} // namespace
} // namespace ovex
