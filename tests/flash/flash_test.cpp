/*
 * Drives T_flash, a memory image whose erased bytes read 0xFF, from record text to bytes and back.
 * The load tests write Intel HEX or S-record lines to a temporary file, load it through address
 * windows, then check the image, the messages the recording box collected and the returned
 * File_load. The save tests go the other way and compare the file that was written. Image and box
 * live through a whole test, so loops reset what an earlier pass could have left behind.
 */
#include "flash/Line_reader.h"
#include "flash/T_flash.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Shown = test::Recording_message_box::Shown;

const Shown read_error{Message_kind::error, "File read error occurred!"};
// Covers exactly the image, so with this window no record that fits the memory is filtered out.
const T_segment whole_image(0, T_flash::image_size);

// GoogleTest builds a new fixture for every test, so no test sees another's image, messages or
// files.
class Flash : public ::testing::Test {
protected:
    // Each call overwrites the same image.hex. The returned File_load converts to bool and also
    // carries the failure and its line.
    File_load load(const std::string& content, const T_segment& windows = whole_image) {
        test::write_file(file(), content);
        return flash.load_file(file(), windows);
    }
    std::filesystem::path file() const { return dir / "image.hex"; }
    // Copies through a raw pointer without a range check, so address + count must not pass the end
    // of the image.
    Bytes bytes_at(std::uint32_t address, std::uint32_t count) const {
        return Bytes(flash.at(address), flash.at(address) + count);
    }
    // Every byte of the image erased.
    bool untouched() const {
        return std::all_of(flash.at(0), flash.at(0) + T_flash::image_size,
                           [](std::uint8_t b) { return b == 0xFF; });
    }

    test::Temp_dir dir;
    test::Recording_message_box box;
    // Must stay declared after box: members are constructed in declaration order, and this one is
    // handed the box.
    T_flash flash{box};
};

TEST_F(Flash, StartsErasedAndClearErasesAgain) {
    EXPECT_TRUE(untouched());
    const Bytes data{1, 2, 3};
    ASSERT_TRUE(flash.put(0x5000, data.data(), 3));
    flash.clear();
    EXPECT_EQ(bytes_at(0x5000, 3), Bytes(3, 0xFF));
    EXPECT_TRUE(untouched());
}

TEST_F(Flash, PutStaysInsideTheImage) {
    struct Case {
        std::uint32_t address;
        std::uint32_t count;
        bool ok;
    };
    // The image ends at 0xFFFFF: 0xFFFF0 + 16 is exactly 0x100000 and fits, one address higher
    // does not. 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a check on the plain sum would wrongly
    // accept it. A put of no bytes succeeds.
    const Case cases[] = {{0xFFFF0, 16, true},
                          {0xFFFF1, 16, false},
                          {0x100000, 1, false},
                          {0xFFFFFFFF, 2, false},
                          {0xFFFFF, 0, true}};
    const Bytes data(16, 0x5A);
    for (const auto& c : cases) {
        flash.clear();
        EXPECT_EQ(flash.put(c.address, data.data(), c.count), c.ok) << std::hex << c.address;
        // A refused put must not write even the part that fits; at 0xFFFF1 that would be 15 of the
        // 16 bytes.
        if (c.ok)
            EXPECT_EQ(bytes_at(c.address, c.count), Bytes(c.count, 0x5A));
        else
            EXPECT_EQ(bytes_at(0xFFFF0, 16), Bytes(16, 0xFF)) << "a refused put wrote";
    }
}

TEST_F(Flash, UsedEndExamples) {
    struct Case {
        std::vector<std::uint32_t> used;
        std::uint32_t minimum;
        std::uint32_t end;
    };
    // The expected end is the larger of the minimum and the last used address + 1, with the low
    // eight bits set. 0x12FE gives 0x12FF, but 0x12FF gives 0x1300 and so 0x13FF: a page used to
    // its last byte adds another page. The last row ends at 0x1000FF, beyond the image, so the
    // result is not always a valid index.
    const Case cases[] = {
        {{}, 0, 0xFF},
        {{}, 0xA000, 0xA0FF},
        {{0x12FE}, 0, 0x12FF},
        {{0x12FF}, 0, 0x13FF},
        {{0xA000, 0xB0FF}, 0xA000, 0xB1FF},
        {{0x0}, 0, 0xFF},
        {{0x7}, 0, 0xFF},
        {{0x100}, 0x5000, 0x50FF},
        {{0x12345, 0x10}, 0, 0x123FF},
        {{0xFFFF8}, 0, 0xFFFFF},
        {{0xFFFFF}, 0, 0x1000FF},
    };
    for (const auto& c : cases) {
        flash.clear();
        // Any value but 0xFF counts as used; the order of the addresses must not matter.
        for (const std::uint32_t a : c.used)
            *flash.at(a) = 0x00;
        EXPECT_EQ(flash.used_end(c.minimum), c.end) << std::hex << c.minimum;
    }
}

TEST_F(Flash, LoadsTheLineExamples) {
    // Type 04 with 0001 sets the base to 0x10000. Type 02 with 1000 sets 0x1000 * 16, the same
    // base, and the next type 04 replaces it instead of adding to it. The S-records carry full
    // addresses, so 0x5000 and 0x0000 are meant as they stand although the base is 0x20000 by
    // then. Lower-case digits and mixed line ends are accepted.
    ASSERT_TRUE(load(":0400100001020304E2\r\n"
                     ":020000040001F9\r\n"
                     ":0400000001020304F2\r\n"
                     ":020000021000EC\n"
                     ":020000040002F8\n"
                     ":0400000011121314B2\n"
                     ":0400100001020304e2\n"
                     "S306000050005554\n"
                     "S1130000000102030405060708090A0B0C0D0E0F74\n"
                     "S9030000FC\n"
                     ":00000001FF"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(bytes_at(0x0000, 16), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(bytes_at(0x10000, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(bytes_at(0x20000, 4), (Bytes{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(bytes_at(0x20010, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(bytes_at(0x5000, 2), (Bytes{0x55, 0xFF}));
    // The highest byte written is 0x20013, whose page ends at 0x200FF. Had the two bases been
    // added, data would lie at 0x30000 and the end would be higher.
    EXPECT_EQ(flash.used_end(0), 0x200FFu);
}

// The first load ends with base 0x10000. If that survived, the second load's data would land at
// 0x10010 instead of 0x10.
TEST_F(Flash, EveryLoadStartsWithBaseZero) {
    ASSERT_TRUE(load(":020000040001F9\n"));
    ASSERT_TRUE(load(":0400100001020304E2\n"));
    EXPECT_EQ(bytes_at(0x10, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(*flash.at(0x10010), 0xFF);
}

TEST_F(Flash, RecordsOutsideTheWindowsAreSkippedSilently) {
    // Covers 0x5000 to 0x8FFF; the second number is a length, not an end.
    const T_segment config(0x5000, 0x4000);
    // 16 bytes at 0x8FF8 straddle the window's end; the record before it ends exactly at the end.
    ASSERT_TRUE(load("S3150000"
                     "8FF0"
                     "000102030405060708090A0B0C0D0E0F"
                     "F3\n"
                     "S3150000"
                     "8FF8"
                     "000102030405060708090A0B0C0D0E0F"
                     "EB\n"
                     "S30600004FFF00AB\n"
                     "S306000050005554\n",
                     config));
    EXPECT_TRUE(box.shown.empty());
    // A record is taken whole or not at all. The one at 0x8FF8 has eight bytes inside the window,
    // yet 0x8FF8 to 0x8FFF still hold 8 to 15 from the record before it.
    EXPECT_EQ(bytes_at(0x8FF0, 16), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(bytes_at(0x9000, 8), Bytes(8, 0xFF));
    EXPECT_EQ(*flash.at(0x4FFF), 0xFF);
    EXPECT_EQ(*flash.at(0x5000), 0x55);
}

TEST_F(Flash, RecordsEndingPastTheAddressSpaceAreSkipped) {
    // A window at the top of the address space, and records whose end wraps past zero.
    const T_segment top(0xFFFFFF00, 0xFF);
    // Four bytes at 0xFFFFFFFE would end at 2 after wrapping, and one byte at 0xFFFFFFFF would end
    // at 0. Comparing such an end with the window's end would make both look as if they fit.
    ASSERT_TRUE(load("S309FFFFFFFEAABBCCDDED\n"
                     ":020000021000EC\n"
                     ":02000004FFFFFC\n"
                     ":01FFFF00AA57\n",
                     top));
    // Here the bases are 0xFFFF0 and then 0xFFFF0000. Added together with offset 0x20 they would
    // wrap to 0xF0010, inside the image; with the second replacing the first, the address is
    // 0xFFFF0020 and the record is skipped.
    ASSERT_TRUE(load(":02000002FFFFFE\n"
                     ":02000004FFFFFC\n"
                     ":0100200055"
                     "8A\n"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_TRUE(untouched()) << "a wrapped address landed in the image";
}

TEST_F(Flash, EndOfFileRecordAloneLeavesTheImageAsItWas) {
    // A load that finds no data still succeeds, so success alone does not tell a caller that
    // anything was written.
    ASSERT_TRUE(load(":00000001FF\r\n"));
    ASSERT_TRUE(load(""));
    ASSERT_TRUE(load("\n\r\n\n"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_TRUE(untouched());
}

TEST_F(Flash, StartLinearAddressRecordShowsItsMessageAndTheLoadGoesOn) {
    ASSERT_TRUE(load(":0400000500000000F7\n:0400100001020304E2\n"));
    // The message is of the plain kind, not an error, and the load still returns success.
    const std::vector<Shown> expected{{Message_kind::plain, "Unimplemented feature in the INTEL HEX file!"}};
    EXPECT_EQ(box.shown, expected);
    EXPECT_EQ(bytes_at(0x10, 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(Flash, LineEndsAndLengths) {
    const std::string record = "S306000050005554";
    // Blanks fill the line to 4999 characters, the longest accepted. The CR LF that follows does
    // not count towards the length.
    const std::string padded = record + std::string(4999 - record.size(), ' ');
    ASSERT_TRUE(load(padded + "\r\n:0400100001020304E2"));
    EXPECT_EQ(*flash.at(0x5000), 0x55);
    EXPECT_EQ(bytes_at(0x10, 4), (Bytes{1, 2, 3, 4})) << "a last line without a line feed counts";
    EXPECT_TRUE(box.shown.empty());

    flash.clear();
    // One more blank makes 5000 characters. The line is refused although its surplus is only
    // blanks, while the record before it stays in the image.
    EXPECT_FALSE(load(":0400100001020304E2\n" + padded + " \n"));
    EXPECT_EQ(bytes_at(0x10, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(*flash.at(0x5000), 0xFF);
    EXPECT_EQ(box.shown, std::vector<Shown>{read_error});

    // A very long last line without a line feed is refused the same way.
    box.shown.clear();
    EXPECT_FALSE(load(std::string(1 << 20, 'S')));
    EXPECT_EQ(box.shown, std::vector<Shown>{read_error});
}

TEST_F(Flash, MissingFileFailsWithTheReadError) {
    EXPECT_FALSE(flash.load_file((dir / "absent.hex").string(), whole_image));
    // A folder given as the file fails like a missing one, with one message for each attempt.
    EXPECT_FALSE(flash.load_file(dir.path().string(), whole_image));
    EXPECT_EQ(box.shown, (std::vector<Shown>{read_error, read_error}));
}

TEST_F(Flash, MalformedLinesEndTheLoadAndKeepEarlierLines) {
    struct Case {
        std::string line;
        T_segment windows;
    };
    // The whole image and a window that runs past its top, so the last record is inside a window.
    T_segment top_of_image = whole_image;
    // A second window from 0xFFF00 to 0x1000FF, beside the whole image. The last record puts seven
    // bytes at 0xFFFFA, ending at 0x100001: it lies inside this window, so it is not skipped as
    // outside but fails for leaving the image.
    top_of_image.start[1] = 0xFFF00;
    top_of_image.length[1] = 0x200;
    // Several lines have a matching checksum, so that it cannot be what refuses them. In the count
    // of 08 case the bytes add up to 0x22, and 0x22 + 0xDE is 0x100. FC + 04 and FE + 02 also sum
    // to 0x100, so those short records pass a bare sum test. The line with the NUL gives its
    // length because the string would otherwise end before it.
    const Case cases[] = {
        {"X0400100001020304E2", whole_image},
        {"0400100001020304E2", whole_image},
        {"hello", whole_image},
        {" S306000050005554", whole_image},
        {":0400100001020304E3", whole_image},   // checksum
        {":0400100001020304E200", whole_image}, // a pair after the checksum
        {":040010000102G304E2", whole_image},   // bad digit
        {":00000006FA", whole_image},           // type 06
        {":000000FF01", whole_image},           // type FF
        {":0800100001020304DE", whole_image},   // count runs past the pairs
        {":FC000004", whole_image},             // type 04 without its address
        {":FE000002", whole_image},             // type 02 without its address
        {":", whole_image},
        {":0000", whole_image},
        // Two files joined with cat, the first without its last line end: the second's type 04 record
        // would be lost and its data land 0x10000 too low.
        {":00000001FF:020000040001F9", whole_image},
        {":0400100001020304E2A", whole_image},  // half a pair after the checksum
        {":0400100001020304E2 ;", whole_image}, // text after the blanks
        {std::string(":0400100001020304E2\0", 20), whole_image},
        {"S306000050005555", whole_image}, // checksum
        {"S307000050005553", whole_image}, // count runs past the line
        {"S3FF000050005554", whole_image},
        {"S30400000000FB", whole_image},     // count shorter than the address
        {"S30600005000555400", whole_image}, // a pair after the checksum
        {"S306000050005554S9030000FC", whole_image},
        {"S306000050005554\x1A", whole_image},
        {"S4030000FC", whole_image}, // reserved type
        {"SX030000FC", whole_image},
        {"S", whole_image},
        {"S1", whole_image},
        {"S30C000FFFFA00010203040506D6", top_of_image}, // reaches past the image
    };
    for (const auto& c : cases) {
        flash.clear();
        box.shown.clear();
        // The line under test sits between two good records: 0xA000 shows that earlier data is
        // kept, 0xB000 that reading stopped, and the reported line is 2.
        const File_load loaded =
            load("S3060000A000AAAF\r\n" + c.line + "\r\nS3060000B000BB8E\r\n", c.windows);
        EXPECT_FALSE(loaded) << c.line;
        EXPECT_EQ(box.shown, std::vector<Shown>{read_error}) << c.line;
        EXPECT_EQ(*flash.at(0xA000), 0xAA) << c.line;
        EXPECT_EQ(*flash.at(0xB000), 0xFF) << c.line << ": the load went on";
        // Six of the last case's seven bytes would fit below the end; none of them may be written.
        EXPECT_EQ(bytes_at(0xFFFF0, 16), Bytes(16, 0xFF)) << c.line;
        EXPECT_EQ(loaded.line, 2u) << c.line;
    }
}

// Blanks after a record, and every common line end, are no part of it.
TEST_F(Flash, BlanksAfterARecordAndAnyLineEndAreNoPartOfIt) {
    // The base record comes first and needs its own line end recognised, or the data after it
    // would not reach 0x10010.
    const std::string records[] = {":020000040001F9", ":0400100001020304E2", "S306000050005554"};
    for (const char* end : {"\r\n", "\n", "\r", " \t\r\n", "  \r"}) {
        flash.clear();
        std::string content;
        for (const std::string& record : records)
            content += record + end;
        ASSERT_TRUE(load(content)) << testing::PrintToString(end);
        EXPECT_EQ(bytes_at(0x10010, 4), (Bytes{1, 2, 3, 4})) << testing::PrintToString(end);
        EXPECT_EQ(bytes_at(0x5000, 1), Bytes{0x55}) << testing::PrintToString(end);
    }
    EXPECT_TRUE(box.shown.empty());
}

// The line a load stopped at and why, for the user to find the damage; empty lines count as lines, and CR
// alone ends one as CR LF does.
TEST_F(Flash, ALoadSaysWhereAndWhyItStopped) {
    using Failure = File_load::Failure;
    struct Case {
        const char* name;
        std::string content;
        Failure failure;
        std::size_t line;
        std::string reason;
    };
    const std::string good = "S3060000A000AAAF\r\n";
    const Case cases[] = {
        {"read whole", good + good, Failure::none, 0, ""},
        {"damaged third line after an empty one", good + "\r\n" + ":0400100001020304E3\r\n" + good,
         Failure::bad_record, 3, "line 3: not an Intel HEX or S-record line, or a damaged one"},
        {"damaged line after lines ended by CR alone", "S3060000A000AAAF\rS3060000A000AAAF\rS30600\r",
         Failure::bad_record, 3, "line 3: not an Intel HEX or S-record line, or a damaged one"},
        {"too long", good + std::string(Line_reader::max_line + 1, 'S') + "\n", Failure::line_too_long, 2,
         "line 2: longer than 4999 characters"},
        {"damaged last line without a line feed", good + "S30600", Failure::bad_record, 2,
         "line 2: not an Intel HEX or S-record line, or a damaged one"},
    };
    for (const Case& c : cases) {
        // The box collects over all cases, so the details of the one before would spoil the
        // comparison.
        box.details.clear();
        const File_load loaded = load(c.content);
        EXPECT_EQ(loaded.failure, c.failure) << c.name;
        EXPECT_EQ(loaded.line, c.line) << c.name;
        EXPECT_EQ(load_failure_reason(loaded), c.reason) << c.name;
        // The box says beneath its text which file and why, in the words ovex-flash uses.
        const std::vector<std::string> detail =
            c.line == 0 ? std::vector<std::string>{}
                        : std::vector<std::string>{std::filesystem::path(file()).make_preferred().string() +
                                                   ": cannot be read: " + c.reason};
        EXPECT_EQ(box.details, detail) << c.name;
    }

    // Inside a window that runs past the top of the image, and past it.
    const File_load past = load(good + "S30C000FFFFA00010203040506D6\n", T_segment(0xFFF00, 0x200));
    EXPECT_EQ(past.failure, Failure::past_image);
    EXPECT_EQ(load_failure_reason(past), "line 2: the record reaches past the end of the memory (0xFFFFF)");

    // Failing to open is a failure of its own, with the system's error text as the reason and no
    // line number in it.
    const File_load absent = flash.load_file(dir / "absent.hex", whole_image);
    EXPECT_EQ(absent.failure, Failure::cannot_open);
    EXPECT_EQ(absent.line, 0u) << "no line was read";
    EXPECT_EQ(load_failure_reason(absent), std::strerror(ENOENT));
    EXPECT_EQ(load_failure_text("fw.hex", absent),
              std::string("fw.hex: cannot be read: ") + std::strerror(ENOENT));
}

TEST_F(Flash, SavesTheWindowInLinesThatNeverCrossSixteenBytes) {
    // Fills beyond both ends of the saved window, so that a byte saved by mistake would show up
    // after reading back.
    for (std::uint32_t i = 0; i < 0x30; ++i)
        *flash.at(0x5000 + i) = static_cast<std::uint8_t>(i);
    const auto file = dir / "config.miv1";
    ASSERT_TRUE(flash.save_file(file.string(), T_segment(0x5008, 0x20)));
    const std::string text = test::read_file(file);
    // The window 0x5008 to 0x5027 is cut at multiples of 16 into 8, 16 and 8 bytes. The count byte
    // adds four address bytes and the checksum: 8 + 5 is 0x0D, 16 + 5 is 0x15.
    const std::string expected_heads[] = {"S30D00005008", "S31500005010", "S30D00005020"};
    std::size_t at = 0;
    for (const auto& head : expected_heads) {
        ASSERT_EQ(text.compare(at, head.size(), head), 0) << text;
        at = text.find("\r\n", at);
        ASSERT_NE(at, std::string::npos);
        at += 2;
    }
    // Ending exactly at the end of the text proves there is no fourth line.
    EXPECT_EQ(at, text.size());

    // Reading the file back gives the window's bytes, and nothing outside it.
    flash.clear();
    ASSERT_TRUE(flash.load_file(file.string(), whole_image));
    EXPECT_EQ(*flash.at(0x5007), 0xFF);
    EXPECT_EQ(*flash.at(0x5008), 0x08);
    EXPECT_EQ(*flash.at(0x5027), 0x27);
    EXPECT_EQ(*flash.at(0x5028), 0xFF);
}

TEST_F(Flash, SavesEveryWindowInSlotOrderErasedBytesIncluded) {
    T_segment windows;
    // Slot 1 has the higher address, so the expected order shows that slots are followed, not
    // addresses. Slots of length 0 write nothing.
    windows.start[1] = 0x9000;
    windows.length[1] = 3;
    windows.start[3] = 0x5000;
    windows.length[3] = 1;
    const auto file = dir / "two.miv1";
    ASSERT_TRUE(flash.save_file(file.string(), windows));
    // The checksum is the complement of the sum's low byte: 08 + 90 + three times FF is 0x395, and
    // 0x95 inverted is 0x6A.
    EXPECT_EQ(test::read_file(file), "S30800009000FFFFFF6A\r\n"
                                     "S30600005000FFAA\r\n");
    // No windows: an empty file.
    ASSERT_TRUE(flash.save_file(file.string(), T_segment()));
    EXPECT_EQ(test::read_file(file), "");
}

TEST_F(Flash, FailedSaveReportsAndKeepsThePreviousFile) {
    const auto file = dir / "config.miv1";
    test::write_file(file, "previous");
    // A window that reaches past the image has nothing to write from.
    EXPECT_FALSE(flash.save_file(file.string(), T_segment(0xFFFF0, 0x20)));
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like an end inside the image.
    EXPECT_FALSE(flash.save_file(file.string(), T_segment(0xFFFFFFF0, 0x20)));
    EXPECT_EQ(test::read_file(file), "previous");

    // A missing folder makes the save fail; it is not created on the way.
    EXPECT_FALSE(flash.save_file((dir / "missing" / "config.miv1").string(), T_segment(0x5000, 0x4000)));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A folder in the file's place cannot be replaced.
    std::filesystem::create_directory(dir / "folder");
    test::write_file(dir / "folder" / "inside", "kept");
    EXPECT_FALSE(flash.save_file((dir / "folder").string(), T_segment(0x5000, 0x10)));
    EXPECT_EQ(test::read_file(dir / "folder" / "inside"), "kept");
    // Unlike load_file, which shows its own error, save_file only returns the failure.
    EXPECT_TRUE(box.shown.empty()) << "the caller reports a failed save, not the image";
}

} // namespace
} // namespace ovex
