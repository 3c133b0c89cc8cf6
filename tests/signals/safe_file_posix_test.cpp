#include "signals/Safe_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Who writes: the test's own user, or (when the test runs as root) the unprivileged user nobody, in a child
// process of its own.
enum class Writer { self, nobody };

constexpr uid_t nobody_id = 65534;

// The write as writer does it: 1 written, 0 refused with permission denied, -1 anything else.
int write_as(Writer writer, const fs::path& file) {
    const auto attempt = [&] {
        std::error_code why;
        if (write_file_atomically(file, "new", why))
            return 1;
        return why == std::errc::permission_denied ? 0 : -1;
    };
    if (writer == Writer::self)
        return attempt();
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {nobody_id};
        if (::setgroups(1, groups) != 0 || ::setresgid(nobody_id, nobody_id, nobody_id) != 0 ||
            ::setresuid(nobody_id, nobody_id, nobody_id) != 0)
            ::_exit(3);
        ::_exit(attempt() + 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 3)
        return -2;
    return WEXITSTATUS(status) - 1;
}

// A target the writer may not write is refused by the file's own mode and owner, as the system would refuse
// writing into it, and not replaced because the folder lets the rename through (root, or a folder open to
// all). A file nobody may write is refused to root too.
TEST(WriteFileAtomicallyPosix, ATargetTheWriterMayNotWriteIsRefused) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* label;
        Writer writer;
        bool owned_by_nobody;
        mode_t mode;
        bool written;
    } cases[] = {
        {"own file, read-only", Writer::self, false, 0444, false},
        {"own file, no bits at all", Writer::self, false, 0000, false},
        {"own file, writable", Writer::self, false, 0644, true},
        {"own file, group and others only", Writer::self, false, 0066, root},
        {"another's read-only file", Writer::nobody, false, 0444, false},
        {"another's file, owner writes", Writer::nobody, false, 0644, false},
        {"another's file, all write", Writer::nobody, false, 0666, true},
        {"own read-only file, as nobody", Writer::nobody, true, 0444, false},
        {"own writable file, as nobody", Writer::nobody, true, 0600, true},
        {"nobody's file, as root", Writer::self, true, 0600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if ((c.writer == Writer::nobody || c.owned_by_nobody) && !root)
            continue; // only root can be another user or give a file away
        test::Temp_dir dir;
        // Open to every user, so nobody may make its temporary and rename it over the target.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const fs::path file = dir / "old.miv1";
        test::write_file(file, "old");
        if (c.owned_by_nobody) {
            ASSERT_EQ(::chown(file.c_str(), nobody_id, nobody_id), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        EXPECT_EQ(write_as(c.writer, file), c.written ? 1 : 0);
        EXPECT_EQ(test::read_file(file), c.written ? "new" : "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "no temporary left";
    }
}

} // namespace
} // namespace ovex
