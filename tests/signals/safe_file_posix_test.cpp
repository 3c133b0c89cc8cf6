#include "signals/Safe_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ovex {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& file) {
    struct stat found {};
    return ::stat(file.c_str(), &found) == 0 ? found.st_mode & 07777 : 0;
}

// The user's umask for the files the test makes, given back afterwards.
class With_umask {
public:
    explicit With_umask(mode_t mask) : before_(::umask(mask)) {}
    ~With_umask() { ::umask(before_); }
    With_umask(const With_umask&) = delete;
    With_umask& operator=(const With_umask&) = delete;

private:
    mode_t before_;
};

// A settings or configuration file the user keeps elsewhere and links to: the link stays a link and the file
// it leads to gets the content, whether the link is relative, absolute, one of a chain or leads to a file
// not made yet.
TEST(WriteFileAtomicallyPosix, LinkedFileIsWrittenThroughTheLink) {
    const struct {
        const char* label;
        bool absolute;
        bool chained;
        bool target_exists;
    } cases[] = {{"relative", false, false, true},
                 {"absolute", true, false, true},
                 {"chain of links", false, true, true},
                 {"to a file not made yet", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::Temp_dir dir;
        fs::create_directory(dir / "kept");
        const fs::path target = dir / "kept" / "ovex-terminal.INI";
        if (c.target_exists)
            test::write_file(target, "old");
        const fs::path link = dir / "ovex-terminal.INI";
        fs::path leads_to = c.absolute ? target : fs::path("kept") / "ovex-terminal.INI";
        if (c.chained) {
            fs::create_symlink(leads_to, dir / "middle.INI");
            leads_to = "middle.INI";
        }
        fs::create_symlink(leads_to, link);

        ASSERT_TRUE(write_file_atomically(link, "[com]\ncom=COM7\n"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), leads_to);
        EXPECT_EQ(test::read_file(target), "[com]\ncom=COM7\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kept"), fs::directory_iterator()), 1)
            << "no temporary left beside the file";
    }
}

// A new file gets what the user's umask gives any new file; a file that exists keeps its own mode, whatever
// the umask.
TEST(WriteFileAtomicallyPosix, NewFilesFollowTheUmaskAndOldOnesKeepTheirMode) {
    const struct {
        mode_t umask;
        mode_t existing; // 0: no file yet
        mode_t expected;
    } cases[] = {{022, 0, 0644},    {027, 0, 0640},    {077, 0, 0600},   {002, 0, 0664},
                 {022, 0600, 0600}, {077, 0664, 0664}, {002, 0640, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", existing " << c.existing);
        test::Temp_dir dir;
        const fs::path file = dir / "config.miv1";
        if (c.existing != 0) {
            test::write_file(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), c.existing), 0);
        }
        {
            With_umask mask(c.umask);
            ASSERT_TRUE(write_file_atomically(file, "new"));
        }
        EXPECT_EQ(test::read_file(file), "new");
        EXPECT_EQ(mode_of(file), c.expected) << std::oct << mode_of(file);
    }
}

} // namespace
} // namespace ovex
