// Files made by srec_cat and objcopy load into the image, and every file we save is read back by srec_cat
// with its checksums checked.
#include "flash/T_flash.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"
#include "tests/flash/run_tool.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the form the srec_cat command line takes, so 0x5000 becomes "0x5000".
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

Bytes random_bytes(std::size_t count, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Hex digits in lower case; the record mark "S" stays, as the format requires it in upper case.
std::string lower_case_digits(std::string text) {
    // Only A to F are changed, which leaves the S of an S-record alone without a special case.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(std::tolower(c)) : c;
    });
    return text;
}

class ToolFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Reads the address range [start, start + count) of a saved S-record file into a binary with srec_cat.
    Bytes read_back(const std::string& file, std::uint32_t start, std::uint32_t count) {
        // The crop keeps the addresses from start up to, but not including, start + count. The
        // negative offset then moves them down to zero; without it the binary would begin with
        // start bytes of filler.
        const std::string out = path("read_back.bin");
        EXPECT_EQ(test::run_tool({"srec_cat", file, "-motorola", "-crop", hex(start), hex(start + count),
                                  "-offset", "-" + hex(start), "-o", out, "-binary"}),
                  0);
        return as_bytes(test::read_file(out));
    }

    test::Temp_dir dir;
    // Declared before the image, which keeps a reference to it. A load that shows a box leaves it
    // recorded here.
    test::Recording_message_box box;
    T_flash flash{box};
};

// One file to be made by an outside tool: where its data belongs, how much there is and the
// command that makes it. With lower set, the finished file is rewritten with lower-case digits
// before it is loaded.
struct Made_file {
    const char* name;
    std::uint32_t address;
    std::uint32_t size;
    std::vector<std::string> tool; // "OUT" stands for the case's file
    bool lower;
};

TEST_F(ToolFiles, FilesMadeBySrecCatAndObjcopyLoad) {
    // Addresses around 64 KiB boundaries exercise the type 02 and 04 records and the S2 addresses.
    const Made_file cases[] = {
        {"i16hex",
         0x1FF00,
         0x300,
         {"srec_cat", "in.bin", "-binary", "-offset", "0x1FF00", "-o", "OUT", "-intel", "-address-length=3"},
         false},
        {"i32hex_crlf",
         0x1FF00,
         0x300,
         {"srec_cat", "in.bin", "-binary", "-offset", "0x1FF00", "-o", "OUT", "-intel", "-crlf"},
         false},
        {"i32hex_lower",
         0xA000,
         0x36000,
         {"srec_cat", "in.bin", "-binary", "-offset", "0xA000", "-o", "OUT", "-intel"},
         true},
        {"s19_crlf",
         0x5000,
         0x4000,
         {"srec_cat", "in.bin", "-binary", "-offset", "0x5000", "-o", "OUT", "-motorola", "-address-length=2",
          "-crlf"},
         false},
        {"s28",
         0x1FF00,
         0x300,
         {"srec_cat", "in.bin", "-binary", "-offset", "0x1FF00", "-o", "OUT", "-motorola",
          "-address-length=3"},
         false},
        {"s37_lower",
         0xA000,
         0x1000,
         {"srec_cat", "in.bin", "-binary", "-offset", "0xA000", "-o", "OUT", "-motorola",
          "-address-length=4"},
         true},
        {"objcopy_ihex",
         0x1FF00,
         0x300,
         {"objcopy", "-I", "binary", "-O", "ihex", "--change-addresses", "0x1FF00", "in.bin", "OUT"},
         false},
        {"objcopy_srec",
         0x1FF00,
         0x300,
         {"objcopy", "-I", "binary", "-O", "srec", "--change-addresses", "0x1FF00", "in.bin", "OUT"},
         false},
        {"objcopy_s3",
         0xFFE00,
         0x200,
         {"objcopy", "-I", "binary", "-O", "srec", "--srec-forceS3", "--change-addresses", "0xFFE00",
          "in.bin", "OUT"},
         true},
    };
    // Each row gets its own seed, so bytes left over from the row before cannot pass for the new
    // ones.
    unsigned seed = 1;
    for (const auto& c : cases) {
        const Bytes data = random_bytes(c.size, seed++);
        test::write_file(dir / "in.bin", as_text(data));
        // Works on a copy because the table is constant. The placeholders become full paths in the
        // temporary folder; the tool is started without a shell, so each argument reaches it
        // unchanged.
        std::vector<std::string> tool = c.tool;
        for (auto& arg : tool) {
            if (arg == "in.bin")
                arg = path("in.bin");
            else if (arg == "OUT")
                arg = path(c.name);
        }
        ASSERT_EQ(test::run_tool(tool), 0) << c.name;
        if (c.lower)
            test::write_file(dir / c.name, lower_case_digits(test::read_file(dir / c.name)));

        flash.clear();
        ASSERT_TRUE(flash.load_file(path(c.name), T_segment(0, T_flash::image_size))) << c.name;
        EXPECT_TRUE(box.shown.empty()) << c.name;
        EXPECT_EQ(Bytes(flash.at(c.address), flash.at(c.address) + c.size), data) << c.name;
        // The neighbours on both sides must still be erased, which catches data stored one byte
        // off. The byte below exists in each row, as no address is zero.
        EXPECT_EQ(*flash.at(c.address - 1), 0xFF) << c.name;
        // The last row covers 0xFFE00 to 0xFFFFF, right up to the image's end, so there is no byte
        // behind it to look at.
        if (c.address + c.size < T_flash::image_size) {
            EXPECT_EQ(*flash.at(c.address + c.size), 0xFF) << c.name;
        }
    }
}

// Every line end a tool or an editor leaves: CR alone ends a line as CR LF does, so a file saved with old
// Mac line ends is read whole, not as its first record.
TEST_F(ToolFiles, FilesWithCarriageReturnsAloneLoadWhole) {
    const Bytes data = random_bytes(0x3000, 11);
    test::write_file(dir / "in.bin", as_text(data));
    for (const char* format : {"-intel", "-motorola"}) {
        ASSERT_EQ(test::run_tool({"srec_cat", path("in.bin"), "-binary", "-offset", "0x1F000", "-o",
                                  path("crlf.txt"), format, "-crlf"}),
                  0);
        std::string text = test::read_file(dir / "crlf.txt");
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at + 1, 1);
        ASSERT_EQ(text.find('\n'), std::string::npos);
        test::write_file(dir / "cr.txt", text);
        flash.clear();
        ASSERT_TRUE(flash.load_file(path("cr.txt"), T_segment(0, T_flash::image_size))) << format;
        EXPECT_EQ(Bytes(flash.at(0x1F000), flash.at(0x22000)), data) << format;
        EXPECT_EQ(*flash.at(0x22000), 0xFF) << format;
    }
    EXPECT_TRUE(box.shown.empty());
}

// Two firmware files joined with cat, the first without its last line end, put the second file's address
// record on the end of the first file's last line. Taken as a record, its data would go 0x10000 too low.
TEST_F(ToolFiles, FilesJoinedWithoutALineEndFailAtTheJoinedLine) {
    const Bytes low = random_bytes(0x100, 12);
    const Bytes high = random_bytes(0x100, 13);
    test::write_file(dir / "low.bin", as_text(low));
    test::write_file(dir / "high.bin", as_text(high));
    ASSERT_EQ(test::run_tool({"srec_cat", path("low.bin"), "-binary", "-offset", "0xA000", "-o",
                              path("low.hex"), "-intel"}),
              0);
    ASSERT_EQ(test::run_tool({"srec_cat", path("high.bin"), "-binary", "-offset", "0x1A000", "-o",
                              path("high.hex"), "-intel"}),
              0);
    std::string first = test::read_file(dir / "low.hex");
    ASSERT_EQ(first.back(), '\n');
    const std::string second = test::read_file(dir / "high.hex");
    const auto lines_of = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };

    // Joined as they should be, both load where they belong.
    test::write_file(dir / "joined.hex", first + second);
    ASSERT_TRUE(flash.load_file(path("joined.hex"), T_segment(0xA000, 0x36000)));
    EXPECT_EQ(Bytes(flash.at(0xA000), flash.at(0xA100)), low);
    EXPECT_EQ(Bytes(flash.at(0x1A000), flash.at(0x1A100)), high);

    first.pop_back();
    test::write_file(dir / "cut.hex", first + second);
    flash.clear();
    const File_load cut = flash.load_file(path("cut.hex"), T_segment(0xA000, 0x36000));
    EXPECT_EQ(cut.failure, File_load::Failure::bad_record);
    EXPECT_EQ(cut.line, lines_of(first) + 1) << "the first file's last line, with the second's first on it";
    EXPECT_EQ(Bytes(flash.at(0xA000), flash.at(0xA100)), low) << "the lines before it";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File read error occurred!");
}

TEST_F(ToolFiles, FirmwareWindowKeepsOnlyTheFirmwareArea) {
    // One file covering more than the firmware area: records inside 0xA000-0x3FFFF only are taken.
    const Bytes data = random_bytes(0x40000, 7);
    test::write_file(dir / "in.bin", as_text(data));
    ASSERT_EQ(test::run_tool({"srec_cat", path("in.bin"), "-binary", "-o", path("all.hex"), "-intel"}), 0);
    // The window runs from 0xA000 to 0x3FFFF. A record that straddled 0xA000 would be skipped
    // whole, so finding each byte from 0xA000 on also depends on srec_cat beginning a record
    // there.
    ASSERT_TRUE(flash.load_file(path("all.hex"), T_segment(0xA000, 0x36000)));
    EXPECT_EQ(Bytes(flash.at(0xA000), flash.at(0x40000)), Bytes(data.begin() + 0xA000, data.end()));
    // The last data byte is at 0x3FFFF, and 0x40000 | 0xFF is 0x400FF. This needs that byte to
    // differ from 0xFF, or the result would be 0x3FFFF; the fixed seed keeps it so.
    EXPECT_EQ(flash.used_end(0xA000), 0x400FFu);
    EXPECT_EQ(*flash.at(0x9FFF), 0xFF);
}

TEST_F(ToolFiles, SavedFilesReadBackBySrecCat) {
    const Bytes config = random_bytes(0x4000, 11);
    ASSERT_TRUE(flash.put(0x5000, config.data(), 0x4000));
    // Erased bytes inside the window are written too.
    std::fill(flash.at(0x6000), flash.at(0x6100), 0xFF);
    // Taken from the image after the erased stretch was made, so the comparison includes those
    // 0x100 bytes of 0xFF.
    Bytes expected(flash.at(0x5000), flash.at(0x9000));

    ASSERT_TRUE(flash.save_file(path("config.miv1"), T_segment(0x5000, 0x4000)));
    EXPECT_EQ(read_back(path("config.miv1"), 0x5000, 0x4000), expected);

    // Starts and ends in the middle of a 16-byte line, so the first and last records are short.
    ASSERT_TRUE(flash.save_file(path("odd.miv1"), T_segment(0x5008, 0x20)));
    EXPECT_EQ(read_back(path("odd.miv1"), 0x5008, 0x20), Bytes(flash.at(0x5008), flash.at(0x5028)));

    T_segment windows;
    // 0x8FFD to 0x9001 crosses a 16-byte boundary and runs from stored into erased bytes. The
    // other window ends exactly at 0x100000, the image's end, and slot 1 between them stays empty.
    windows.start[0] = 0x8FFD;
    windows.length[0] = 5;
    windows.start[2] = 0xFFFF1;
    windows.length[2] = 15;
    ASSERT_TRUE(flash.save_file(path("two.miv1"), windows));
    EXPECT_EQ(read_back(path("two.miv1"), 0x8FFD, 5), Bytes(flash.at(0x8FFD), flash.at(0x9002)));
    // Nothing was stored up here, so fifteen written bytes of 0xFF are expected rather than a
    // missing range.
    EXPECT_EQ(read_back(path("two.miv1"), 0xFFFF1, 15), Bytes(15, 0xFF));
}

} // namespace
} // namespace ovex
