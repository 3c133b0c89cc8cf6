/*
 * Two tables and one live call check how settings texts and program paths are read. The first
 * table feeds ini_integer and expects a signed 32-bit number or the caller's fallback; the second
 * feeds settings_path_for and expects the matching .INI name. Each row becomes a test of its own,
 * so a new case needs only a new row.
 */
#include "app/Ini_number.h"
#include "app/program_path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ovex {
namespace {

struct Number_case {
    std::string text;
    // No readable row expects -99, so that result can only mean the fallback was handed back.
    std::int32_t expected; // with fallback -99
};

class IniInteger : public testing::TestWithParam<Number_case> {};

TEST_P(IniInteger, ReadsDecimalOrPrefixedHex) {
    EXPECT_EQ(ini_integer(GetParam().text, -99), GetParam().expected);
}

// Hex fills all 32 bits and wraps into the sign, so 0xFFFFFFFF gives -1, while decimal 2147483648
// is out of range and falls back. A leading zero does not mean octal: 012 is 12.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniInteger,
    testing::Values(Number_case{"0", 0}, Number_case{"7", 7}, Number_case{"-12", -12}, Number_case{"012", 12},
                    Number_case{"2147483647", 2147483647}, Number_case{"-2147483648", -2147483647 - 1},
                    Number_case{"0x1", 1}, Number_case{"0X1f", 31}, Number_case{"0x0", 0},
                    Number_case{"0xFFFFFFFF", -1}, Number_case{"0x7fffffff", 2147483647},
                    // everything else falls back
                    Number_case{"", -99}, Number_case{"abc", -99}, Number_case{"0x", -99},
                    Number_case{"0X", -99}, Number_case{"x1", -99}, Number_case{"0x1g", -99},
                    Number_case{"0x-1", -99}, Number_case{"0x100000000", -99}, Number_case{"2147483648", -99},
                    Number_case{"12abc", -99}, Number_case{"1.5", -99}, Number_case{"+5", -99},
                    Number_case{"- 5", -99}, Number_case{"$1F", -99}));

struct Path_case {
    std::string program;
    std::string settings;
};

class SettingsPath : public testing::TestWithParam<Path_case> {};

TEST_P(SettingsPath, ReplacesOrAddsTheExtension) {
    EXPECT_EQ(settings_path_for(GetParam().program), GetParam().settings);
}

// Just the last extension of the file name gives way, so terminal.tar.gz keeps .tar, and the dot
// in the folder ovex.d is left alone. An empty path stays empty instead of becoming ".INI".
INSTANTIATE_TEST_SUITE_P(Programs, SettingsPath,
                         testing::Values(Path_case{"/opt/ovex/ovex-terminal", "/opt/ovex/ovex-terminal.INI"},
                                         Path_case{"/opt/ovex/ovex.exe", "/opt/ovex/ovex.INI"},
                                         Path_case{"/opt/ovex.d/terminal", "/opt/ovex.d/terminal.INI"},
                                         Path_case{"/opt/ovex/terminal.tar.gz", "/opt/ovex/terminal.tar.INI"},
                                         Path_case{"terminal", "terminal.INI"}, Path_case{"", ""}));

TEST(ProgramPath, NamesThisTestProgram) {
    const std::filesystem::path program = program_path();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
    // Ties the test to its build target's name: a renamed test binary fails here.
    EXPECT_EQ(program.stem(), "app_tests") << "on Windows the file ends in .exe";
}

} // namespace
} // namespace ovex
