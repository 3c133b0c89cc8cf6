#include "signals/Safe_file.h"
#include "signals/System_error.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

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

// The system's error of the step that failed, as the thread's last error, and its words for it.
#ifdef _WIN32
int last_error() {
    return static_cast<int>(GetLastError());
}
constexpr int folder_missing = ERROR_PATH_NOT_FOUND;
constexpr int folder_in_the_way = ERROR_ACCESS_DENIED;
#else
int last_error() {
    return errno;
}
constexpr int folder_missing = ENOENT;
constexpr int folder_in_the_way = EISDIR;
#endif

// The window names the system's reason beneath "File write error occurred!": it is the failed step's, not
// that of the clean-up after it.
TEST(WriteFileAtomically, AFailedWriteLeavesTheSystemsReasonForTheStepThatFailed) {
    test::Temp_dir dir;
    fs::create_directory(dir / "folder");
    const struct {
        const char* name;
        fs::path target;
        int error;
    } cases[] = {
        {"the folder is missing", dir / "absent" / "file", folder_missing},
        {"a folder is in the way", dir / "folder", folder_in_the_way},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(write_file_atomically(c.target, "lost"));
        EXPECT_EQ(last_error(), c.error);
        const std::string reason = last_system_error();
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason.back(), '\n');
        EXPECT_NE(reason.back(), '.');
    }
}

} // namespace
} // namespace ovex
