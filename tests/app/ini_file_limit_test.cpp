/*
 * Checks that a settings write which fails partway leaves the old file unchanged, names the file
 * on standard error and leaves no temporary behind. The failure is forced by a limit on file size.
 */
#include "app/Ini_file.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace ovex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class SettingsStoreWriteLimit : public testing::Test {
protected:
    test::Temp_dir dir;
    const fs::path file = dir / "ovex-terminal.INI";
};

// Limits the size of files this process may write, for root too; writes past it fail instead of raising
// SIGXFSZ.
class File_size_limit {
public:
    explicit File_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered, so the destructor may raise it again without special
        // rights.
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~File_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_DFL;
    bool active_ = false;
};

TEST_F(SettingsStoreWriteLimit, FailedWriteAtExitLeavesTheOldFileWhole) {
    const std::string original = "[main_win]\nlevel=3\n\n[com]\ncom=COM2\n";
    write_file(file, original);
    testing::internal::CaptureStderr();
    {
        // The 128 KiB value written below cannot fit in 64 KiB. The limit is declared before the
        // store, so it is destroyed after it and still holds during the store's write at exit.
        File_size_limit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        Tini_file store(file.string());
        store.WriteString("com", "com", std::string(128 * 1024, 'x'));
    }
    // Read after the block, since the message comes from the store's destructor.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(file), original);
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

} // namespace
} // namespace ovex
