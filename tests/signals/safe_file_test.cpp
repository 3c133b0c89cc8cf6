#include "signals/Safe_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ovex {
namespace {

namespace fs = std::filesystem;

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, CreatesAndReplacesWithoutLeavingTemporaries) {
    test::Temp_dir dir;
    const auto file = dir / "config.miv1";

    ASSERT_TRUE(write_file_atomically(file, "first\r\n"));
    EXPECT_EQ(test::read_file(file), "first\r\n");

    ASSERT_TRUE(write_file_atomically(file, "second"));
    EXPECT_EQ(test::read_file(file), "second");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomically, FailedRenameLeavesTargetAndNoTemporary) {
    // A folder in the way makes the last step fail, also for root.
    test::Temp_dir dir;
    const auto target = dir / "settings.INI";
    fs::create_directory(target);
    test::write_file(target / "kept", "kept");

    EXPECT_FALSE(write_file_atomically(target, "lost"));

    EXPECT_EQ(test::read_file(target / "kept"), "kept");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomically, MissingFolderFails) {
    test::Temp_dir dir;
    EXPECT_FALSE(write_file_atomically(dir / "absent" / "file", "x"));
}

} // namespace
} // namespace ovex
