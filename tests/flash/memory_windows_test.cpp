// The rules the main window and ovex-flash share about what a window of the image holds and what a
// firmware write covers.
#include "flash/Memory_windows.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Memory_windows : public ::testing::Test {
protected:
    std::string file(const std::string& content) {
        const auto path = dir / "image.s19";
        test::write_file(path, content);
        return path.string();
    }
    Bytes image() const { return Bytes(flash.at(0), flash.at(0) + T_flash::image_size); }
    void fill(std::uint32_t address, std::uint32_t count, std::uint8_t byte) {
        std::fill(flash.at(address), flash.at(address) + count, byte);
    }

    test::Temp_dir dir;
    test::Recording_message_box box;
    T_flash flash{box};
};

TEST_F(Memory_windows, AWindowHoldsDataWhenOneOfItsBytesIsNotErased) {
    struct Case {
        const char* name;
        std::uint32_t used; // one byte set to 0x00 there; 0: none
        bool has_data;
    };
    const Case cases[] = {
        {"erased", 0, false},          {"first byte", 0x5000, true},  {"last byte", 0x8FFF, true},
        {"just below", 0x4FFF, false}, {"just above", 0x9000, false},
    };
    for (const Case& c : cases) {
        flash.clear();
        if (c.used != 0)
            *flash.at(c.used) = 0x00;
        EXPECT_EQ(window_has_data(flash, configuration_window), c.has_data) << c.name;
    }
    EXPECT_FALSE(window_has_data(flash, T_segment(0xFFFF0, 0x100))) << "past the image is erased";
    EXPECT_FALSE(window_has_data(flash, T_segment()));
}

// From 0xA000 to the end of the last used page plus 0x200, and never past 0x3FFFF: a firmware that fills the
// area to its end used to be written with its tail over 0x40000-0x402FE.
TEST_F(Memory_windows, TheFirmwareWindowEndsWithItsTailOrAtTheEndOfTheArea) {
    struct Case {
        std::uint32_t last_used; // 0: an empty image
        std::uint32_t length;
    };
    const Case cases[] = {
        {0, 0x2FF},         // 0xA000-0xA2FE, as a verify of an empty load goes
        {0x1FF80, 0x161FF}, // 0xA000-0x201FE
        {0x2ABCD, 0x20DFF}, // 0xA000-0x2ADFE
        {0x3FBFF, 0x35EFF}, // 0xA000-0x3FEFE
        {0x3FDFE, 0x35FFF}, // the tail just fits: 0xA000-0x3FFFE
        {0x3FDFF, 0x36000}, // the tail would run to 0x400FE: it stops at the end of the area
        {0x3FFFF, 0x36000}, // the last byte of the area
    };
    for (const Case& c : cases) {
        flash.clear();
        if (c.last_used != 0)
            *flash.at(c.last_used) = 0x00;
        const T_segment window = firmware_window(flash);
        EXPECT_EQ(window.first_start(), 0xA000u) << std::hex << c.last_used;
        EXPECT_EQ(window.first_length(), c.length) << std::hex << c.last_used;
        EXPECT_LE(window.first_start() + window.first_length(), 0x40000u) << std::hex << c.last_used;
    }
}

TEST_F(Memory_windows, AFileWithDataForTheWindowReplacesTheImage) {
    fill(0x5000, 0x4000, 0x11);
    fill(0xA000, 0x100, 0x22);
    // One record inside, one outside the window.
    const std::string loaded = file("S306000060005544\r\nS3060000A00077E2\r\n");
    EXPECT_EQ(load_window(flash, loaded, configuration_window).result, Window_load::loaded);
    Bytes expected(T_flash::image_size, 0xFF);
    expected[0x6000] = 0x55;
    EXPECT_EQ(image(), expected) << "cleared first, then only the window's record";
    EXPECT_TRUE(box.shown.empty());
}

// A file that holds nothing for the window changes nothing: not the configuration read before, nor what a
// firmware load left elsewhere.
TEST_F(Memory_windows, AFileWithNothingForTheWindowLeavesTheImageAsItWas) {
    fill(0x5000, 0x4000, 0x11);
    fill(0xA000, 0x100, 0x22);
    const Bytes before = image();
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"records outside only", "S3060000A00077E2\r\nS30600004FFF00AB\r\n"},
        {"an end record only", "S70500000000FA\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_window(flash, file(c.content), configuration_window).result, Window_load::no_data)
            << c.name;
        EXPECT_EQ(image(), before) << c.name;
    }
    EXPECT_TRUE(box.shown.empty()) << "the caller tells it";
}

// Half a configuration file, written to the controller, would be taken for the whole: a load that fails
// part way leaves the image as it was before the command, and says where it stopped.
TEST_F(Memory_windows, AFileThatFailsPartWayLeavesTheImageAsItWasBefore) {
    fill(0x5000, 0x4000, 0x11);
    fill(0xA000, 0x100, 0x22);
    const Bytes before = image();
    struct Case {
        const char* name;
        std::string content;
        std::size_t line;
    };
    const Case cases[] = {
        {"a damaged line", "S306000060005544\r\nnot a record\r\n", 2},
        {"the last line cut", "S306000060005544\r\nS306000060015543\r\nS3060000600255", 3},
    };
    for (const Case& c : cases) {
        box.shown.clear();
        const Window_load_result loaded = load_window(flash, file(c.content), configuration_window);
        EXPECT_EQ(loaded.result, Window_load::unreadable) << c.name;
        EXPECT_EQ(loaded.load.line, c.line) << c.name;
        EXPECT_EQ(image(), before) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].text, "File read error occurred!") << c.name;
    }
}

// The verify's load: a file without data leaves the image cleared, as the verify of an empty file expects;
// one that fails leaves it as it was.
TEST_F(Memory_windows, ALoadForAVerifyClearsTheImageUnlessTheFileFails) {
    fill(0xA000, 0x100, 0x22);
    const Bytes before = image();
    EXPECT_FALSE(load_cleared(flash, file("S3060000A000AAAF\r\nS3060000A001\r\n"), firmware_area));
    EXPECT_EQ(image(), before);
    EXPECT_TRUE(load_cleared(flash, file("S70500000000FA\r\n"), firmware_area));
    EXPECT_EQ(image(), Bytes(T_flash::image_size, 0xFF));
}

} // namespace
} // namespace ovex
