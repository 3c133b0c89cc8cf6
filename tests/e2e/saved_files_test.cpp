// A "*.miv1" save that the file system stops halfway (a file-size limit, set in a child process so the test
// runner never carries it) must leave the file that was there before whole, and nothing else behind.

#include "flash/T_flash.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovex::test {
namespace {

namespace fs = std::filesystem;

const T_segment config_area(0x5000, 0x4000);
constexpr std::size_t config_file_size = 0x4000 / 16 * 48; // 1024 S3 lines of 46 digits and CR LF

enum Child_result { saved = 10, refused = 11, cannot_limit = 12 };

// Saves the configuration area with writes limited to limit bytes per file; gives what save_file said.
int save_limited(const T_flash& flash, const fs::path& file, rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            ::_exit(cannot_limit);
        ::_exit(flash.save_file(file.string(), config_area) ? saved : refused);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SavedConfigFile : public testing::Test {
protected:
    SavedConfigFile() {
        for (std::uint32_t i = 0; i < 0x4000; ++i)
            *flash.at(0x5000 + i) = static_cast<std::uint8_t>(i * 7);
        write_file(file, previous);
    }

    Temp_dir dir;
    const fs::path file = dir / "boiler.miv1";
    const std::string previous = "S30600005000AA\r\n";
    Recording_message_box box;
    T_flash flash{box};
};

TEST_F(SavedConfigFile, WriteStoppedHalfwayLeavesThePreviousFileWhole) {
    for (const rlim_t limit :
         {rlim_t{0}, rlim_t{4096}, rlim_t{config_file_size / 2}, rlim_t{config_file_size - 1}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        EXPECT_EQ(save_limited(flash, file, limit), refused);
        EXPECT_EQ(read_file(file), previous);
        EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left behind";
    }
}

// The same limit that stops a larger file lets a whole one through, so the failures above are the limit's.
TEST_F(SavedConfigFile, WriteWithinTheLimitReplacesTheFile) {
    ASSERT_EQ(save_limited(flash, file, config_file_size), saved);
    const std::string written = read_file(file);
    EXPECT_EQ(written.size(), config_file_size);
    EXPECT_EQ(written.substr(0, 14), "S3150000500000");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    T_flash reloaded{box};
    ASSERT_TRUE(reloaded.load_file(file.string(), config_area));
    EXPECT_TRUE(std::equal(flash.at(0x5000), flash.at(0x9000), reloaded.at(0x5000)));
}

} // namespace
} // namespace ovex::test
