/*
 * Checks how find_settings() chooses the settings file, its defaults, its fallback and the log
 * folders, and the helpers that choice rests on: folder comparison, write probes and the folders
 * read from environment variables. The location tests run against real files in a temporary
 * folder, while write permission comes from a set of paths that the test fills before calling
 * find(). Calls of find() with read-write access change the disk by making folders and moving old
 * files, so the order of calls within a test matters. The later tests leave that fixture aside:
 * they ask the real file system, or change the process's own environment variables and put them
 * back.
 */
#include "app/Ini_file.h"
#include "app/Settings_location.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ovex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// A small file system in a private folder: a program on a stick and one installed under a system folder,
// a user's home with its configuration and data folders. What the user may write is played by the test,
// as a test running as root could write anywhere.
class SettingsLocation : public testing::Test {
protected:
    // Makes the program folders and the old log folder, but not the user's configuration or new
    // log folder, so a test can tell whether find_settings() made them.
    SettingsLocation() {
        for (const fs::path& folder : {stick(), installed(), home() / ".config" / "logs"})
            fs::create_directories(folder);
        environment.config_folder = home() / ".config" / "ovex-terminal";
        environment.log_folder = home() / ".local" / "share" / "ovex-terminal" / "logs";
        environment.system_folders = {dir / "usr", dir / "opt"};
        environment.old_settings = home() / ".config" / "ovex-terminal.INI";
        environment.old_log_folders = {home() / ".config" / "logs"};
        // Both callbacks look in the set when they are called, so a test may change it after
        // construction. Paths must match exactly: listing a folder does not make the files in it
        // writable.
        environment.can_write_folder = [this](const fs::path& folder) { return writable.contains(folder); };
        environment.can_write_file = [this](const fs::path& file) { return writable.contains(file); };
    }

    fs::path stick() const { return dir / "media" / "stick"; }
    fs::path installed() const { return dir / "opt" / "ovex" / "bin"; }
    fs::path home() const { return dir / "home" / "tech"; }
    // Follows the current config_folder, so the result changes if a test clears or replaces that
    // field.
    fs::path user_file() const { return environment.config_folder / "ovex-terminal.INI"; }

    // Sets the program's path on each call, which lets one test ask for several places in turn.
    // The path names the executable, not its folder, and no file need exist there.
    Settings_place find(const fs::path& program_folder,
                        Settings_access access = Settings_access::read_write) {
        environment.program = program_folder / "ovex-terminal";
        return find_settings(environment, access);
    }

    test::Temp_dir dir;
    Settings_environment environment;
    // Holds folders and files alike. It starts empty, so until a test adds a path the user may
    // write nowhere.
    std::set<fs::path> writable;
};

// Each case: where the program lives, whether a settings file lies beside it, and what the user may write
// there; then which file the program reads and writes, and what it reads as defaults.
TEST_F(SettingsLocation, TheFileBesideTheProgramOrTheUsersOwn) {
    // An existing file is used in place only if both it and its folder are writable. With the file
    // present, the folder writable and the file not, the result is the user's file with the one
    // beside the program as defaults. The system folder matters only when no file is there yet: a
    // writable folder then gets a new file on the stick but not under opt.
    enum class Where { stick, system_folder };
    enum class Expect { beside, user_file };
    const struct Case {
        const char* what;
        Where where;
        bool file_beside;
        bool folder_writable;
        bool file_writable;
        Expect file;
        bool defaults_beside;
    } cases[] = {
        {"a portable copy makes its file beside it", Where::stick, false, true, false, Expect::beside, false},
        {"a file beside the program that the user can write wins", Where::stick, true, true, true,
         Expect::beside, false},
        {"... in a system folder too, for whom can write it", Where::system_folder, true, true, true,
         Expect::beside, false},
        {"a read-only file beside the program gives the defaults", Where::stick, true, true, false,
         Expect::user_file, true},
        {"so does one in a folder the user cannot write", Where::stick, true, false, true, Expect::user_file,
         true},
        {"... and one that root left in a system folder", Where::system_folder, true, false, false,
         Expect::user_file, true},
        {"none is made in a system folder, even by root", Where::system_folder, false, true, false,
         Expect::user_file, false},
        {"none where the folder cannot be written", Where::stick, false, false, false, Expect::user_file,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = c.where == Where::stick ? stick() : installed();
        const fs::path beside = folder / "ovex-terminal.INI";
        // Cases share the two program folders, so a file left by the case before would turn a "no
        // file" case into another one.
        fs::remove(beside);
        if (c.file_beside)
            write_file(beside, "[com]\ncom=COM3\n");
        writable.clear();
        if (c.folder_writable)
            writable.insert(folder);
        if (c.file_writable)
            writable.insert(beside);

        const Settings_place place = find(folder);
        if (c.file == Expect::beside) {
            EXPECT_EQ(place.file, beside);
            EXPECT_TRUE(place.beside_program);
            EXPECT_EQ(place.fallback, user_file()) << "where the settings go should the file fail at the end";
            // The order counts: the folder beside the program comes first, the user's log folder
            // second.
            EXPECT_EQ(place.log_folders, (std::vector<fs::path>{folder / "logs", environment.log_folder}));
        } else {
            EXPECT_EQ(place.file, user_file());
            EXPECT_FALSE(place.beside_program);
            EXPECT_TRUE(place.fallback.empty());
            EXPECT_EQ(place.log_folders, std::vector<fs::path>{environment.log_folder});
            EXPECT_TRUE(fs::is_directory(environment.config_folder)) << "made, so the file can be written";
        }
        // An empty path means that there are no defaults to read.
        EXPECT_EQ(place.defaults, c.defaults_beside ? beside : fs::path());
        EXPECT_EQ(fs::exists(beside), c.file_beside) << "finding the file makes none";
        // The folder is removed so that the next case that expects the user's file has to make it
        // anew. After a case that stayed beside the program there may be nothing to remove, which
        // remove_all() accepts without an error.
        fs::remove_all(environment.config_folder);
    }
}

TEST_F(SettingsLocation, WithoutAUserFolderTheFileStaysBesideTheProgram) {
    environment.config_folder.clear();
    write_file(installed() / "ovex-terminal.INI", "");
    // Nothing is in the writable set, so this file would normally serve only as defaults. With no
    // user folder to turn to, it is still the file to use, and there is no fallback.
    const Settings_place place = find(installed());
    EXPECT_EQ(place.file, installed() / "ovex-terminal.INI");
    EXPECT_TRUE(place.fallback.empty());
    // find() would set the program's path again, so find_settings() is called directly. With
    // neither a program path nor a user folder, the result names no file.
    environment.program.clear();
    EXPECT_TRUE(find_settings(environment, Settings_access::read_write).file.empty());
}

// The user's file and the terminal's log files at the places earlier versions used are moved once, when
// the user's own file does not exist yet; the next start finds them there.
TEST_F(SettingsLocation, AnOldFileIsMovedOnceWithItsLogs) {
    const fs::path old_logs = home() / ".config" / "logs";
    write_file(environment.old_settings, "[com]\ncom=COM5\n");
    write_file(old_logs / "ovex-2026-12-15-COM5.log", "monday\n");
    write_file(old_logs / "ovex-2026-12-16-COM5.log", "tuesday\n");
    // Lies in the same folder as the terminal's logs, to show that the move picks files by name
    // and does not take the whole folder.
    write_file(old_logs / "other-program.log", "not ours\n");

    const Settings_place place = find(installed());
    ASSERT_EQ(place.file, user_file());
    EXPECT_EQ(read_file(user_file()), "[com]\ncom=COM5\n");
    EXPECT_FALSE(fs::exists(environment.old_settings));
    EXPECT_EQ(read_file(environment.log_folder / "ovex-2026-12-15-COM5.log"), "monday\n");
    EXPECT_EQ(read_file(environment.log_folder / "ovex-2026-12-16-COM5.log"), "tuesday\n");
    EXPECT_EQ(read_file(old_logs / "other-program.log"), "not ours\n") << "another program's file stays";
    EXPECT_FALSE(fs::exists(old_logs / "ovex-2026-12-15-COM5.log"));

    // Written at the end of the run, read at the next start.
    {
        // The store writes when it is destroyed, so this scope must close before the next find().
        // The user's file then goes from the moved COM5 to COM7.
        Tini_file store(place, Settings_access::read_write);
        store.WriteString("com", "com", "COM7");
    }
    // An old version run meanwhile made its file again: both present, the user's own wins and the old one
    // is left alone.
    write_file(environment.old_settings, "[com]\ncom=COM1\n");
    write_file(old_logs / "ovex-2026-12-17-COM1.log", "wednesday\n");
    // Three values tell the files apart: COM5 was moved, COM7 was saved, COM1 is in the old file
    // made again. Reading COM7 shows that the second search did not move the old file over the
    // user's own. The new log stays behind as well, though no file of its name is in the way.
    Tini_file next(find(installed()), Settings_access::read_write);
    EXPECT_EQ(next.ReadString("com", "com", ""), "COM7");
    EXPECT_EQ(read_file(environment.old_settings), "[com]\ncom=COM1\n");
    EXPECT_TRUE(fs::exists(old_logs / "ovex-2026-12-17-COM1.log"));
}

TEST_F(SettingsLocation, AnEmptiedOldLogFolderGoes) {
    const fs::path old_logs = home() / ".config" / "logs";
    write_file(environment.old_settings, "");
    write_file(old_logs / "ovex-2026-12-15-COM5.log", "monday\n");
    fs::create_directories(environment.log_folder);
    write_file(environment.log_folder / "ovex-2026-12-15-COM5.log", "kept\n");
    // Only the effect on the disk matters here, so the returned place is not used.
    find(installed());
    EXPECT_EQ(read_file(environment.log_folder / "ovex-2026-12-15-COM5.log"), "kept\n")
        << "a file of the same name is never replaced";
    // A log that could not be moved stays where it was, and so does its folder.
    EXPECT_TRUE(fs::exists(old_logs / "ovex-2026-12-15-COM5.log"));

    // Back to the state before a move: the user's file must be gone, since its presence stops the
    // move, and the log of the same name must no longer be in the way. The old log folder lies
    // next to config_folder, not in it, so its log survives this removal. Once that log moves, the
    // old folder is empty and is removed.
    fs::remove_all(environment.config_folder);
    fs::remove(environment.log_folder / "ovex-2026-12-15-COM5.log");
    write_file(environment.old_settings, "");
    find(installed());
    EXPECT_FALSE(fs::exists(old_logs));
}

// ovex-flash finds what the terminal would use and changes nothing on the way.
TEST_F(SettingsLocation, ReadOnlyFindsTheSameFileAndMovesNothing) {
    write_file(environment.old_settings, "[com]\ncom=COM5\n");
    Settings_place place = find(installed(), Settings_access::read_only);
    EXPECT_EQ(place.file, environment.old_settings) << "the terminal moves it at its next start";
    EXPECT_FALSE(fs::exists(environment.config_folder));

    write_file(installed() / "ovex-terminal.INI", "[com]\ncom=COM3\n");
    // This read-write call moves the old file, so the user's file exists from here on and the
    // read-only searches below find it instead of the old place.
    place = find(installed(), Settings_access::read_write);
    ASSERT_EQ(place.file, user_file());
    EXPECT_EQ(find(installed(), Settings_access::read_only).file, user_file());
    EXPECT_EQ(find(installed(), Settings_access::read_only).defaults, installed() / "ovex-terminal.INI");

    // The assignment replaces the whole set, and the file needs its own entry besides its folder.
    // The user's file still exists at this point, so the last check also shows that a writable
    // file beside the program comes before it. An empty file is enough, as its presence and rights
    // decide, not its content.
    writable = {stick()};
    write_file(stick() / "ovex-terminal.INI", "");
    writable.insert(stick() / "ovex-terminal.INI");
    EXPECT_EQ(find(stick(), Settings_access::read_only).file, stick() / "ovex-terminal.INI");
}

// Comparing characters would put /usrlocal/bin inside /usr, but its first name is usrlocal, not
// usr. A folder counts as inside itself, and a trailing slash on the root changes nothing. A ".."
// is resolved first: /opt/../home/x stands for /home/x, which is outside /opt.
TEST(InsideFolder, ComparesWholeNames) {
    const struct {
        const char* folder;
        const char* root;
        bool inside;
    } cases[] = {
        {"/usr/bin", "/usr", true},        {"/usr", "/usr", true},
        {"/usr/bin", "/usr/", true},       {"/usr/local/bin", "/usr", true},
        {"/usrlocal/bin", "/usr", false},  {"/home/tech", "/usr", false},
        {"/opt/../home/x", "/opt", false}, {"/", "/usr", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inside_folder(c.folder, c.root), c.inside) << c.folder << " in " << c.root;
}

#ifdef _WIN32
TEST(InsideFolder, OnWindowsInAnyLetterCase) {
    EXPECT_TRUE(inside_folder(L"c:\\program files\\OVEX terminal", L"C:\\Program Files\\"));
    EXPECT_TRUE(inside_folder(L"C:\\PROGRAM FILES (X86)\\OVEX", L"C:\\Program Files (x86)"));
    // The longer folder name begins with the shorter one, yet they are two different names side by
    // side.
    EXPECT_FALSE(inside_folder(L"C:\\Program Files (x86)\\OVEX", L"C:\\Program Files"));
    EXPECT_FALSE(inside_folder(L"D:\\Program Files\\OVEX", L"C:\\Program Files"));
}
#endif

TEST(FolderWritable, MakesAndRemovesAProbeFile) {
    // Uses the real file system, unlike the tests above, where the set of writable paths answers.
    test::Temp_dir dir;
    EXPECT_TRUE(folder_writable(dir.path()));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the probe is gone again";
    EXPECT_FALSE(folder_writable(dir / "missing"));
    test::write_file(dir / "file", "");
    EXPECT_FALSE(folder_writable(dir / "file"));
    EXPECT_TRUE(file_writable(dir / "file"));
    // A missing file is not writable even in a folder where it could be made; whether a new one
    // can be made is the question folder_writable() answers.
    EXPECT_FALSE(file_writable(dir / "missing"));
}

#ifndef _WIN32
TEST(FolderWritable, NotWhereNotEvenRootMakesFiles) {
    // The proc file system lets nobody create files in it, so the answer does not depend on the
    // user who runs the test.
    EXPECT_FALSE(folder_writable("/proc"));
    test::Temp_dir dir;
    test::write_file(dir / "read-only", "");
    // Without an option, permissions() replaces the whole mode, which leaves read rights only. The
    // later call passes "add" and so gives back just the owner's write right.
    fs::permissions(dir / "read-only",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Write-protected for everyone, root too, as a read-only file is on Windows: the settings are not written
    // over it, so it is not taken as the file to write.
    EXPECT_FALSE(file_writable(dir / "read-only"));
    fs::permissions(dir / "read-only", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(file_writable(dir / "read-only"));
}

// Saves the variables before a test and restores them after it, because setenv() changes them for
// the whole process and later tests would see the change.
class SystemEnvironment : public testing::Test {
protected:
    SystemEnvironment() {
        // The values are copied into strings, as the pointer from getenv() may no longer hold
        // after setenv(). A variable that was unset gets no entry, and the destructor takes that
        // as the sign to unset it again.
        for (const char* name : names)
            if (const char* set = std::getenv(name))
                saved_[name] = set;
    }
    ~SystemEnvironment() override {
        for (const char* name : names)
            set(name, saved_.contains(name) ? saved_[name].c_str() : nullptr);
    }

    // A null value unsets the variable, while "" sets it to an empty text. The cases need both, as
    // these are different states of the environment.
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // A variable that a test changes must be listed here, or its old value is not restored.
    static constexpr const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    std::map<std::string, std::string> saved_;
};

// The XDG rules: a variable that is unset, empty or relative is ignored and the default under $HOME used.
TEST_F(SystemEnvironment, FollowsTheXdgRules) {
    // With "relative/cfg" and the home /home/tech, the configuration folder is
    // /home/tech/.config/ovex-terminal, just as if the variable were unset. The two variables are
    // judged separately: with only XDG_CONFIG_HOME set and no home, the configuration folder is
    // known but the log folder stays empty. An empty HOME counts as none.
    const struct {
        const char* config_home;
        const char* data_home;
        const char* home;
        const char* config_folder;
        const char* log_folder;
        const char* old_settings;
    } cases[] = {
        {"/home/tech/cfg", "/home/tech/data", "/home/tech", "/home/tech/cfg/ovex-terminal",
         "/home/tech/data/ovex-terminal/logs", "/home/tech/cfg/ovex-terminal.INI"},
        {"relative/cfg", "relative/data", "/home/tech", "/home/tech/.config/ovex-terminal",
         "/home/tech/.local/share/ovex-terminal/logs", "/home/tech/.config/ovex-terminal.INI"},
        {"", "", "/home/tech", "/home/tech/.config/ovex-terminal",
         "/home/tech/.local/share/ovex-terminal/logs", "/home/tech/.config/ovex-terminal.INI"},
        {nullptr, nullptr, "/home/tech", "/home/tech/.config/ovex-terminal",
         "/home/tech/.local/share/ovex-terminal/logs", "/home/tech/.config/ovex-terminal.INI"},
        {"/srv/cfg", nullptr, nullptr, "/srv/cfg/ovex-terminal", "", "/srv/cfg/ovex-terminal.INI"},
        {nullptr, nullptr, nullptr, "", "", ""},
        {nullptr, nullptr, "", "", "", ""},
    };
    for (const auto& c : cases) {
        set("XDG_CONFIG_HOME", c.config_home);
        set("XDG_DATA_HOME", c.data_home);
        set("HOME", c.home);
        const Settings_environment environment = system_settings_environment();
        // A null pointer must not reach std::string, so unset variables are shown as "(unset)",
        // which also tells them from empty ones in the trace.
        SCOPED_TRACE(std::string(c.config_home ? c.config_home : "(unset)") + " " +
                     (c.data_home ? c.data_home : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(environment.config_folder, c.config_folder);
        EXPECT_EQ(environment.log_folder, c.log_folder);
        EXPECT_EQ(environment.old_settings, c.old_settings);
    }
    set("HOME", "/home/tech");
    set("XDG_CONFIG_HOME", nullptr);
    set("XDG_DATA_HOME", nullptr);
    // The last case left HOME empty, so the variables were set anew above; with both XDG variables
    // unset, the old log folders below come from the defaults under /home/tech.
    const Settings_environment environment = system_settings_environment();
    EXPECT_EQ(environment.system_folders, (std::vector<fs::path>{"/usr", "/opt"}));
    EXPECT_EQ(
        environment.old_log_folders,
        (std::vector<fs::path>{"/home/tech/.config/logs", "/home/tech/.local/share/OVEX terminal/logs"}));
    // The program is the running executable, here the test binary itself, so this check depends on
    // the name that binary is built under.
    EXPECT_EQ(environment.program.filename(), "app_tests");
}
#endif

} // namespace
} // namespace ovex
