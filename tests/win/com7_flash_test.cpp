// ovex-flash.exe, the Windows build of the command-line program, writing and verifying the simulated
// controller on COM7.
#include "flash/T_flash.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"
#include "tests/win/flash_run.h"
#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>
#include <random>

namespace ovex {
namespace {

constexpr std::uint32_t firmware_start = 0xA000;

class FlashOnCom7 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer_.started()) << peer_.why(); }

    // An S-record file of the firmware, written by the core as the terminal saves its files.
    std::string firmware_file(const std::string& name, std::uint32_t size, unsigned seed) {
        flash_.clear();
        std::mt19937 generator(seed);
        for (std::uint32_t address = firmware_start; address < firmware_start + size; ++address)
            *flash_.at(address) = static_cast<std::uint8_t>(generator() & 0x7F);
        const std::string file = (dir_ / name).string();
        EXPECT_TRUE(flash_.save_file(file, T_segment(firmware_start, size)));
        return file;
    }

    test::Flash_run flash(const std::string& arguments) {
        return test::run_flash(test::utf16(arguments), dir_ / "out.json");
    }

    test::Temp_dir dir_;
    test::Recording_message_box box_;
    T_flash flash_{box_};
    test::Sim_peer peer_;
};

TEST_F(FlashOnCom7, WritesAndVerifiesTheFirmwareAndFindsAChangedByte) {
    const std::string file = firmware_file("fw.s37", 0x1234, 1);
    const test::Flash_run written = flash("--port COM7 --json --quiet write \"" + file + "\"");
    ASSERT_EQ(written.code, 0u) << written.out;
    EXPECT_NE(written.out.find("\"result\":\"ok\""), std::string::npos) << written.out;
    EXPECT_NE(written.out.find("\"end\":\"0x0000B4FE\""), std::string::npos) << written.out;

    const test::Flash_run verified = flash("--port COM7 --json --quiet verify \"" + file + "\"");
    EXPECT_EQ(verified.code, 0u) << verified.out;

    // The same firmware with one byte changed is not what the controller holds.
    *flash_.at(firmware_start + 0x100) ^= 0x01;
    const std::string other = (dir_ / "other.s37").string();
    ASSERT_TRUE(flash_.save_file(other, T_segment(firmware_start, 0x1234)));
    const test::Flash_run differs = flash("--port COM7 --json --quiet verify \"" + other + "\"");
    EXPECT_EQ(differs.code, 1u) << differs.out;
    EXPECT_NE(differs.out.find("\"first_difference\":\"0x0000A100\""), std::string::npos) << differs.out;
}

} // namespace
} // namespace ovex
