#include "app/Ini_file.h"
#include "app/Settings_failure_box.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// The store ends its lines the system's way, as the platform's own INI files do.
#ifdef _WIN32
constexpr std::string_view newline = "\r\n";
#else
constexpr std::string_view newline = "\n";
#endif

// The text as the store writes it: every "\n" of the layout becomes the system's line end.
std::string as_saved(std::string_view layout) {
    std::string text;
    for (const char c : layout) {
        if (c == '\n')
            text += newline;
        else
            text += c;
    }
    return text;
}

class SettingsStore : public testing::Test {
protected:
    test::Temp_dir dir;
    const fs::path file = dir / "ovex-terminal.INI";
};

TEST_F(SettingsStore, MissingFileGivesDefaultsAndIsCreatedAtExit) {
    {
        Tini_file store(file);
        EXPECT_TRUE(store.loaded());
        EXPECT_EQ(store.level(), 5);
        EXPECT_EQ(store.ReadString("com", "com", ""), "");
        EXPECT_TRUE(store.ReadBool("com", "open", true));
        EXPECT_TRUE(store.ReadBool("main", "nemecky", true));
        EXPECT_FALSE(store.ReadBool("log_win", "InitMax", false));
        EXPECT_EQ(store.ReadInteger("log_win", "psat_txt", 1), 1);
        EXPECT_EQ(store.ReadInteger("log_win", "psat_hex", 0), 0);

        store.WriteString("com", "com", "COM3");
        store.WriteBool("com", "open", true);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM3");
        EXPECT_FALSE(fs::exists(file)) << "nothing reaches the disk before the end";
    }
    // Sections in the order they were first written; the store puts two blank lines between sections.
    EXPECT_EQ(read_file(file), as_saved("[com]\ncom=COM3\nopen=1\n\n\n[main_win]\nlevel=5\n"));
}

TEST_F(SettingsStore, NamesMatchInAnyLetterCase) {
    write_file(file, "[COM]\nCom=COM7\nOpen=0\n");
    {
        Tini_file store(file);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM7");
        EXPECT_FALSE(store.ReadBool("com", "open", true));
        store.WriteBool("com", "open", true);
        EXPECT_TRUE(store.ReadBool("COM", "OPEN", false));
    }
    // The existing section and key are updated, not doubled.
    EXPECT_EQ(read_file(file), as_saved("[COM]\nCom=COM7\nOpen=1\n\n\n[main_win]\nlevel=5\n"));
}

TEST_F(SettingsStore, ReadsNumbersAndBooleansByTheFileRules) {
    write_file(file, "[log_win]\npsat_hex=0x1\npsat_txt=abc\npsat_hlavicky=0x\njen_prijem=-7\nTop=0X10\n"
                     "[main]\nnemecky=0\n[flags]\ntwo=2\nhexzero=0x0\nword=yes\n");
    Tini_file store(file);
    EXPECT_EQ(store.ReadInteger("log_win", "psat_hex", 0), 1);
    EXPECT_EQ(store.ReadInteger("log_win", "psat_txt", 1), 1);
    EXPECT_EQ(store.ReadInteger("log_win", "psat_hlavicky", 4), 4);
    EXPECT_EQ(store.ReadInteger("log_win", "jen_prijem", 1), -7);
    EXPECT_EQ(store.ReadInteger("log_win", "Top", 0), 16);
    EXPECT_FALSE(store.ReadBool("main", "nemecky", true));
    EXPECT_TRUE(store.ReadBool("flags", "two", false));
    EXPECT_FALSE(store.ReadBool("flags", "hexzero", true));
    EXPECT_TRUE(store.ReadBool("flags", "word", true));
    EXPECT_FALSE(store.ReadBool("flags", "word", false));
    EXPECT_EQ(store.ReadInteger("flags", "absent", 33), 33);
    EXPECT_EQ(store.ReadInteger("absent", "two", 33), 33);
}

TEST_F(SettingsStore, StoredLevelIsWrittenBackAsRead) {
    write_file(file, "[main_win]\nlevel=7\n");
    {
        Tini_file store(file);
        EXPECT_EQ(store.level(), 7);
        // Nobody else owns the level: even a write to its key is replaced by the stored value at the end.
        store.WriteInteger("main_win", "level", 9);
    }
    EXPECT_EQ(read_file(file), as_saved("[main_win]\nlevel=7\n"));
}

TEST_F(SettingsStore, UntouchedSectionsKeysAndBytesRoundTrip) {
    // Values are code-page bytes (here "Čerpadlo" in Windows-1250) and may hold '=' or look like numbers.
    // Laid out as the store writes it, so the bytes must come back exactly.
    const std::string original = as_saved("; hand-made\n\n\n[log_win]\nTop=12\nLeft=0x20\nInitMax=1\n\n\n"
                                          "[custom]\nname=\xC8"
                                          "erpadlo\nformula=a=b\n\n\n[main_win]\nlevel=5\n");
    write_file(file, original);
    {
        Tini_file store(file);
        EXPECT_EQ(store.ReadString("custom", "name", ""), "\xC8"
                                                          "erpadlo");
        EXPECT_EQ(store.ReadString("custom", "formula", ""), "a=b");
    }
    EXPECT_EQ(read_file(file), original);

    {
        Tini_file store(file);
        store.WriteString("com", "com", "\xE8\xED");
    }
    EXPECT_EQ(read_file(file), original + as_saved("\n\n[com]\ncom=\xE8\xED\n"));
}

// A file that starts with the UTF-8 signature or a UTF-16 byte-order mark is read as such; a name that only
// begins with those bytes must not make its file read so when it comes to stand first in the written file.
TEST_F(SettingsStore, SignatureBytesInAFirstNameSurviveTheWriteBack) {
    for (const std::string mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        const std::string first_name = mark + "[com]";
        write_file(file, "\n" + first_name + "=x\ncom=COM3\n");
        for (int round = 0; round < 2; ++round) {
            Tini_file store(file);
            EXPECT_EQ(store.ReadString("", first_name, "absent"), "x") << round;
            EXPECT_EQ(store.ReadString("", "com", "absent"), "COM3") << round;
            EXPECT_EQ(store.ReadString("com", "com", "absent"), "absent") << round;
        }
    }
}

TEST_F(SettingsStore, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
    // A folder where the file should be cannot be read, for root too.
    fs::create_directory(file);
    write_file(file / "kept", "kept");
    testing::internal::CaptureStderr();
    {
        Tini_file store(file);
        EXPECT_FALSE(store.loaded());
        EXPECT_EQ(store.level(), 5);
        EXPECT_TRUE(store.ReadBool("com", "open", true));
        store.WriteString("com", "com", "COM1");
        store.WriteBool("com", "open", false);
        EXPECT_EQ(store.ReadString("com", "com", "none"), "none");
        EXPECT_TRUE(store.ReadBool("com", "open", true));
        EXPECT_FALSE(store.UpdateFile());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(read_file(file / "kept"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(file), fs::directory_iterator()), 1);
}

// How a value of non-ASCII letters stands in a file the store writes: the system's code page.
#ifdef _WIN32
const std::string grusse = "Gr\xFC\xDF"
                           "e";
constexpr bool omega_in_code_page = false; // neither Windows-1250 nor 1252 has it
#else
const std::string grusse = "Gr\xC3\xBC\xC3\x9F"
                           "e";
constexpr bool omega_in_code_page = true;
#endif

std::string utf16(std::u16string_view text, bool big_endian, bool mark = true) {
    std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A settings file written by another editor: UTF-16 with its byte-order mark (Notepad's "Unicode") and UTF-8
// with its signature are read, and written back at the end in the code page as the store writes every file.
// Anything that cannot be read so is kept byte for byte, the store gives its defaults, and the box says so
// once for the whole run.
TEST_F(SettingsStore, FilesInOtherEncodingsAreReadOrKeptAsTheyAre) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<Settings_read_problem> problem; // none: read
    };
    const std::u16string text = u"[com]\r\ncom=COM7\r\nopen=0\r\n[custom]\r\nname=Grüße\r\n";
    const auto readable_unless = [](bool lacking) {
        return lacking ? std::optional(Settings_read_problem::foreign_characters) : std::nullopt;
    };
    const Case cases[] = {
        {"UTF-16 little-endian with its mark", utf16(text, false), std::nullopt},
        {"UTF-16 big-endian with its mark", utf16(text, true), std::nullopt},
        {"UTF-8 with its signature",
         "\xEF\xBB\xBF[com]\r\ncom=COM7\r\nopen=0\r\n[custom]\r\nname=Gr\xC3\xBC\xC3\x9F"
         "e\r\n",
         std::nullopt},
        {"a letter the code page lacks", utf16(text + u"greek=\u03A9\r\n", false),
         readable_unless(!omega_in_code_page)},
        {"UTF-16 without its mark", utf16(text, false, false), Settings_read_problem::not_text},
        {"UTF-32 with its mark", std::string("\xFF\xFE\x00\x00[\x00\x00\x00", 8),
         Settings_read_problem::not_text},
        {"UTF-16 cut in a unit", utf16(text, false) + "x", Settings_read_problem::damaged_encoding},
        {"UTF-16 with half a pair", utf16(u"[com]\r\ncom=\xD83D\r\n", false),
         Settings_read_problem::damaged_encoding},
        {"a signature before code page bytes",
         "\xEF\xBB\xBF[com]\r\ncom=\xC8"
         "erpadlo\r\n",
         Settings_read_problem::damaged_encoding},
        {"a zero byte in plain text", std::string("[com]\r\ncom=COM7\0\r\n", 19),
         Settings_read_problem::not_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(file, c.content);
        test::Recording_message_box box;
        testing::internal::CaptureStderr();
        {
            Tini_file store(file);
            tell_settings_failures(store, box);
            EXPECT_EQ(store.loaded(), !c.problem);
            EXPECT_EQ(store.ReadString("com", "com", "none"), c.problem ? "none" : "COM7");
            EXPECT_EQ(store.ReadBool("com", "open", true), !!c.problem);
            EXPECT_EQ(store.ReadString("custom", "name", ""), c.problem ? "" : grusse);
            if (c.problem) {
                EXPECT_EQ(store.read_failure(), (Settings_read_failure{file, *c.problem}));
            } else {
                EXPECT_FALSE(store.read_failure());
            }
            store.WriteString("com", "com", "COM1");
        }
        testing::internal::GetCapturedStderr();
        if (c.problem) {
            EXPECT_EQ(read_file(file), c.content) << "kept byte for byte";
            const std::vector<test::Recording_message_box::Shown> once{
                {Message_kind::error, settings_read_failure_text({file, *c.problem})}};
            EXPECT_EQ(box.shown, once) << "told once";
            EXPECT_NE(once[0].text.find(file.string()), std::string::npos);
        } else {
            const std::string written = read_file(file);
            EXPECT_NE(written.find("com=COM1"), std::string::npos) << written;
            EXPECT_NE(written.find("name=" + grusse), std::string::npos) << "in the code page: " << written;
            EXPECT_FALSE(written.starts_with("\xFF\xFE") || written.starts_with("\xEF\xBB\xBF"));
            EXPECT_TRUE(box.shown.empty());
        }
    }
}

// The program shows a failed write (nobody reads standard error): every failure of a loaded store is
// reported with the file's path, the one at its end too; a store that writes nothing reports nothing.
TEST_F(SettingsStore, FailedWriteIsReportedWithItsPath) {
    std::vector<Settings_write_failure> reported;
    const auto record = [&](const Settings_write_failure& failure) { reported.push_back(failure); };
    const fs::path unwritable = dir / "gone" / "ovex-terminal.INI";
    testing::internal::CaptureStderr();
    {
        Tini_file store(unwritable);
        store.on_write_failure(record);
        ASSERT_TRUE(store.loaded());
        store.WriteString("com", "com", "COM5");
        EXPECT_FALSE(store.UpdateFile());
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].file, unwritable);
        EXPECT_TRUE(reported[0].saved_to.empty()) << "no user's file to go to";
    }
    ASSERT_EQ(reported.size(), 2u) << "the write at the end";
    EXPECT_EQ(reported[1].file, unwritable);
    {
        fs::create_directory(file);
        Tini_file unread(file);
        unread.on_write_failure(record);
        EXPECT_FALSE(unread.UpdateFile());
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reported.size(), 2u) << "a file never read is never written, which is no failure";
    {
        Tini_file written(dir / "ok.INI");
        written.on_write_failure(record);
        EXPECT_TRUE(written.UpdateFile());
    }
    EXPECT_EQ(reported.size(), 2u);
}

// A file beside the program that can no longer be written (a stick made read-only, a folder whose rights
// changed): the run's settings go to the user's own file, the box says so once at the end, and the store
// keeps that file, which the next start reads since the one beside the program is not writable.
TEST_F(SettingsStore, AFileBesideTheProgramThatCannotBeWrittenGoesToTheUsersOwnFile) {
    const fs::path program_folder = dir / "stick";
    const fs::path user_file = dir / "config" / "ovex-terminal" / "ovex-terminal.INI";
    fs::create_directories(program_folder);
    write_file(program_folder / "ovex-terminal.INI", "[com]\ncom=COM2\n");
    test::Recording_message_box box;
    testing::internal::CaptureStderr();
    {
        Settings_place place;
        place.file = program_folder / "ovex-terminal.INI";
        place.fallback = user_file;
        place.beside_program = true;
        Tini_file store(place, Settings_access::read_write);
        tell_settings_failures(store, box);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM2");
        store.WriteString("com", "com", "COM7");
        // The folder goes read-only while the program runs.
        fs::remove_all(program_folder);
        test::write_file(program_folder, "not a folder any more");
        EXPECT_TRUE(store.UpdateFile()) << "saved, if not where it was";
        EXPECT_EQ(store.path(), user_file);
        EXPECT_FALSE(store.beside_program());
        store.WriteString("main", "nemecky", "0");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(user_file.string()), std::string::npos) << said;
    ASSERT_EQ(box.shown.size(), 1u) << "told once: the end's write reached the user's file";
    EXPECT_EQ(box.shown[0].kind, Message_kind::error);
    EXPECT_EQ(box.shown[0].text,
              "File write error occurred!\n\n" + (program_folder / "ovex-terminal.INI").string() +
                  "\n\nThe settings were saved in " + user_file.string() + ", which is used from now on.");
    EXPECT_EQ(read_file(user_file),
              as_saved("[com]\ncom=COM7\n\n\n[main]\nnemecky=0\n\n\n[main_win]\nlevel=5\n"));
}

// A settings file the user made read-only (to keep a port fixed) is not replaced at the end, for root too;
// the box says why.
TEST_F(SettingsStore, AWriteProtectedFileIsNotReplacedAndTheBoxSaysWhy) {
    const std::string kept = "[com]\ncom=COM3\n";
    write_file(file, kept);
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    test::Recording_message_box box;
    testing::internal::CaptureStderr();
    {
        Tini_file store(file);
        tell_settings_failures(store, box);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM3");
        store.WriteString("com", "com", "COM9");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(file), kept);
    EXPECT_EQ(box.shown, (std::vector<test::Recording_message_box::Shown>{
                             {Message_kind::error, "File write error occurred!\n\n" + file.string()}}));
    EXPECT_EQ(box.details,
              std::vector<std::string>{std::make_error_code(std::errc::permission_denied).message()});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsStore, WithNowhereToGoTheBoxNamesTheFileAlone) {
    test::Recording_message_box box;
    testing::internal::CaptureStderr();
    {
        Tini_file store(dir / "gone" / "ovex-terminal.INI");
        tell_settings_failures(store, box);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(box.shown, (std::vector<test::Recording_message_box::Shown>{
                             {Message_kind::error, "File write error occurred!\n\n" +
                                                       (dir / "gone" / "ovex-terminal.INI").string()}}));
}

// An unwritable file beside the program gives the defaults; the user's own values win, and only the user's
// file is written.
TEST_F(SettingsStore, DefaultsAreReadFirstAndTheFilesOwnValuesWin) {
    const fs::path defaults = dir / "beside.INI";
    const std::string shared = "[com]\ncom=COM3\nopen=0\n[main]\nnemecky=0\n";
    write_file(defaults, shared);
    write_file(file, "[com]\ncom=COM9\n");
    {
        Settings_place place;
        place.file = file;
        place.defaults = defaults;
        Tini_file store(place, Settings_access::read_write);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM9");
        EXPECT_FALSE(store.ReadBool("com", "open", true)) << "from the defaults";
        EXPECT_FALSE(store.ReadBool("main", "nemecky", true));
    }
    EXPECT_EQ(read_file(defaults), shared);
    const std::string written = read_file(file);
    EXPECT_NE(written.find("com=COM9"), std::string::npos) << written;
    EXPECT_NE(written.find("open=0"), std::string::npos) << written;

    // Defaults that cannot be read give none, and the file itself is still read and written.
    fs::remove(defaults);
    fs::create_directory(defaults);
    Settings_place place;
    place.file = file;
    place.defaults = defaults;
    Tini_file store(place, Settings_access::read_write);
    EXPECT_TRUE(store.loaded());
    EXPECT_EQ(store.ReadString("com", "com", ""), "COM9");
}

TEST_F(SettingsStore, AReadOnlyStoreNeverWrites) {
    write_file(file, "[com]\ncom=COM7\n");
    {
        Settings_place place;
        place.file = file;
        Tini_file store(place, Settings_access::read_only);
        EXPECT_EQ(store.ReadString("com", "com", ""), "COM7");
        store.WriteString("com", "com", "COM1");
        EXPECT_FALSE(store.UpdateFile());
    }
    EXPECT_EQ(read_file(file), "[com]\ncom=COM7\n");
    Settings_place missing;
    missing.file = dir / "missing.INI";
    { Tini_file store(missing, Settings_access::read_only); }
    EXPECT_FALSE(fs::exists(dir / "missing.INI"));
}

TEST_F(SettingsStore, UpdateFileReplacesTheWholeFile) {
    write_file(file, "[com]\ncom=COM2\n");
    Tini_file store(file);
    store.WriteString("com", "com", "COM5");
    EXPECT_TRUE(store.UpdateFile());
    EXPECT_EQ(read_file(file), as_saved("[com]\ncom=COM5\n"));
}

} // namespace
} // namespace ovex
