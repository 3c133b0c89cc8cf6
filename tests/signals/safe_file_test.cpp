/*
 * Writes files through write_file_atomically, each test in its own temporary folder, and then
 * looks at what is on disk. After a success the target holds exactly the new text; after a failure
 * the old content is still there. Counting the folder's entries shows that no temporary stayed
 * beside the target. The error code must carry the reason of a failure, and replace_refusal must
 * give the matching answer without writing.
 */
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
    // A default-made iterator is the end. The count takes in direct entries only, not what lies
    // inside subfolders.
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
    // Content that a wrong replacement would lose. The folder itself is the one entry counted at
    // the end.
    test::write_file(target / "kept", "kept");

    EXPECT_FALSE(write_file_atomically(target, "lost"));

    EXPECT_EQ(test::read_file(target / "kept"), "kept");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomically, MissingFolderFails) {
    test::Temp_dir dir;
    std::error_code why;
    EXPECT_FALSE(write_file_atomically(dir / "absent" / "file", "x", why));
    EXPECT_TRUE(why) << "the reason is told";
}

// A file made read-only is kept as it is, for an administrator or root too, and the reason is told.
TEST(WriteFileAtomically, AWriteProtectedFileIsRefusedWithItsReason) {
    test::Temp_dir dir;
    const auto file = dir / "old.miv1";
    test::write_file(file, "kept");
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    EXPECT_TRUE(replace_refusal(file));
    std::error_code why;
    EXPECT_FALSE(write_file_atomically(file, "lost", why));
    EXPECT_EQ(why, std::errc::permission_denied) << why.message();
    EXPECT_EQ(test::read_file(file), "kept");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    EXPECT_EQ(replace_refusal(dir.path()), std::errc::is_a_directory);
    EXPECT_FALSE(replace_refusal(dir / "missing")) << "a new file may be made";
    // The owner's write bit alone is enough to lift the refusal.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(replace_refusal(file));
}

// The window names the system's reason beneath "File write error occurred!": it is the failed step's, not
// that of the clean-up after it.
TEST(WriteFileAtomically, AFailedWriteLeavesTheSystemsReasonForTheStepThatFailed) {
    test::Temp_dir dir;
    fs::create_directory(dir / "folder");
    const struct {
        const char* name;
        fs::path target;
        // A condition, not a code: each system has its own error numbers, and comparing with a
        // condition maps them to the same portable meaning.
        std::error_condition error;
    } cases[] = {
        {"the folder is missing", dir / "absent" / "file", std::errc::no_such_file_or_directory},
        {"a folder is in the way", dir / "folder", std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code why;
        ASSERT_FALSE(write_file_atomically(c.target, "lost", why));
        EXPECT_EQ(why, c.error) << why.message();
        const std::string reason = error_words(why);
        EXPECT_FALSE(reason.empty());
        // System messages may end in a full stop and a line break, as those of Windows do;
        // error_words must give the text without them.
        EXPECT_NE(reason.back(), '\n');
        EXPECT_NE(reason.back(), '.');
    }
}

} // namespace
} // namespace ovex
