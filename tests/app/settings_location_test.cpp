/*
 * Settles where the settings file lives: beside the program if it already exists there or the
 * folder can be written, otherwise in the user's configuration folder. The first fixture passes
 * settings_location a callback in place of a real write check, so both outcomes can be forced on
 * one temporary tree. The real check, folder_writable, and the environment lookup,
 * user_config_folder, are then tested separately, the latter against changed process variables.
 */
#include "app/Settings_location.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace ovex {
namespace {

namespace fs = std::filesystem;

// A program folder and a user's configuration folder; whether the program's folder can be written is
// played by the test, as a test running as root could write anywhere.
class SettingsLocation : public testing::Test {
protected:
    // Only bin is made. The configuration folder stays missing, so a test can tell whether
    // settings_location created it.
    SettingsLocation() { fs::create_directories(dir_ / "bin"); }

    std::string program() const { return (dir_ / "bin" / "ovex-terminal").string(); }
    std::string beside() const { return (dir_ / "bin" / "ovex-terminal.INI").string(); }
    std::string config() const { return (dir_ / "home" / ".config").string(); }

    // Answers the write check with the given value and keeps the folder it was asked about, which
    // shows that the program's folder is asked for and not the file.
    std::string location(bool folder_writable) {
        return settings_location(program(), config(), [&](const fs::path& folder) {
            asked_ = folder;
            return folder_writable;
        });
    }

    test::Temp_dir dir_;
    fs::path asked_;
};

TEST_F(SettingsLocation, BesideTheProgramWhenItsFolderCanBeWritten) {
    EXPECT_EQ(location(true), beside());
    EXPECT_EQ(asked_, dir_ / "bin");
    EXPECT_FALSE(fs::exists(config())) << "nothing is made in the user's folder";
}

TEST_F(SettingsLocation, UsersOwnFileWhereTheProgramsFolderCannotBeWritten) {
    EXPECT_EQ(location(false), (fs::path(config()) / "ovex-terminal.INI").string());
    EXPECT_TRUE(fs::is_directory(config())) << "the folder is made so that the file can be written at exit";
}

// Tried with both answers, since the refused folder is the telling one: without the file the same
// call would give the path under .config.
TEST_F(SettingsLocation, AnExistingFileBesideTheProgramAlwaysWins) {
    test::write_file(beside(), "[com]\ncom=COM7\n");
    EXPECT_EQ(location(false), beside());
    EXPECT_EQ(location(true), beside());
}

// With no configuration folder there is nowhere else to go, so even a refused folder keeps the
// file beside the program. Without a program path there is no name to build from, and the result
// is empty.
TEST_F(SettingsLocation, WithoutAConfigurationFolderTheFileStaysBesideTheProgram) {
    EXPECT_EQ(settings_location(program(), "", [](const fs::path&) { return false; }), beside());
    EXPECT_EQ(settings_location("", config()), "");
}

TEST(FolderWritable, MakesAndRemovesAProbeFile) {
    test::Temp_dir dir;
    EXPECT_TRUE(folder_writable(dir.path()));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the probe is gone again";
    EXPECT_FALSE(folder_writable(dir / "missing"));
    // A path that exists but is a regular file must be refused too, as no probe can be made inside
    // it.
    test::write_file(dir / "file", "");
    EXPECT_FALSE(folder_writable(dir / "file"));
}

#ifndef _WIN32
// The kernel refuses new files in /proc whatever the user's rights, so this holds even when the
// tests run as root.
TEST(FolderWritable, NotWhereNotEvenRootMakesFiles) {
    EXPECT_FALSE(folder_writable("/proc"));
}

// Environment variables belong to the whole process, so the values found at construction are put
// back at destruction, and tests that run later see them unchanged. An empty optional means the
// variable was unset, which differs from set but empty.
class UserConfigFolder : public testing::Test {
protected:
    UserConfigFolder() {
        save("XDG_CONFIG_HOME", xdg_);
        save("HOME", home_);
    }
    ~UserConfigFolder() override {
        restore("XDG_CONFIG_HOME", xdg_);
        restore("HOME", home_);
    }

    static void save(const char* name, std::optional<std::string>& value) {
        // The text is copied at once, because a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* set = std::getenv(name))
            value = set;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> xdg_;
    std::optional<std::string> home_;
};

TEST_F(UserConfigFolder, FollowsTheXdgRules) {
    // A null entry unsets the variable. An absolute XDG_CONFIG_HOME wins; otherwise .config is
    // added to HOME, and with HOME unset or empty the answer is an empty string, the value
    // settings_location takes as no folder.
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/home/tech/cfg", "/home/tech", "/home/tech/cfg"},
        {"relative/cfg", "/home/tech", "/home/tech/.config"}, // a relative path is invalid
        {"", "/home/tech", "/home/tech/.config"},
        {nullptr, "/home/tech", "/home/tech/.config"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(user_config_folder(), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}
#endif

} // namespace
} // namespace ovex
