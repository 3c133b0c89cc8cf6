#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace ovex {

// The settings file's name in the user's own folder, and ovex-flash's name for the terminal's file.
inline constexpr const char* settings_file_name = "ovex-terminal.INI";

// Whether a new file can be made in folder, found by making one and removing it again (permission bits do
// not tell: the owner, ACLs, a read-only mount).
bool folder_writable(const std::filesystem::path& folder);
// Whether the user may write the existing file at path.
bool file_writable(const std::filesystem::path& path);

// What the settings rule needs to know of the system: system_settings_environment() reads it from the
// program's path and the environment, tests give folders of their own.
struct Settings_environment {
    std::filesystem::path program;
    // The user's own folder for the settings file: $XDG_CONFIG_HOME/ovex-terminal (~/.config/ovex-terminal),
    // %LOCALAPPDATA%\OVEX terminal. Empty when the environment names none.
    std::filesystem::path config_folder;
    // The user's own folder for log files: $XDG_DATA_HOME/ovex-terminal/logs
    // (~/.local/share/ovex-terminal/logs), %LOCALAPPDATA%\OVEX terminal\logs.
    std::filesystem::path log_folder;
    // A program inside one of these never gets a settings file made beside it: /usr and /opt, the Program
    // Files folders.
    std::vector<std::filesystem::path> system_folders;
    // Where earlier versions kept the user's settings file and its logs; moved once to the folders above.
    std::filesystem::path old_settings;
    std::vector<std::filesystem::path> old_log_folders;
    std::function<bool(const std::filesystem::path&)> can_write_folder = folder_writable;
    std::function<bool(const std::filesystem::path&)> can_write_file = file_writable;
};

Settings_environment system_settings_environment();

// Whether two names of one folder level are the same as the system compares them: on Windows in any letter
// case, on POSIX byte for byte.
bool same_name(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether folder is root or lies inside it.
bool inside_folder(const std::filesystem::path& folder, const std::filesystem::path& root);

enum class Settings_access {
    // The terminal: it may make the user's folder and move an old file there.
    read_write,
    // ovex-flash: it finds the same file and changes nothing.
    read_only,
};

// Where the settings are read and written, and where the log files go.
struct Settings_place {
    // Read at start and written at the end; empty when there is none.
    std::filesystem::path file;
    // Read first, as the defaults of file: a file beside the program that the user cannot write.
    std::filesystem::path defaults;
    // Where the settings go when file cannot be written at the end: the user's own file, for a file beside
    // the program.
    std::filesystem::path fallback;
    bool beside_program = false;
    // Where log files go, in order of preference.
    std::vector<std::filesystem::path> log_folders;
};

// The program's settings file. A file beside the program that the user can write always wins, and one is
// made there when the folder can be written and is no system folder (a copy run from a USB stick stays
// portable). Otherwise the user's own file in config_folder, with a file beside the program that the user
// cannot write read as its defaults; a file at the old place is moved there first, with its logs, when the
// user's file does not exist yet. Logs go beside a settings file that is beside the program, else to the
// user's log folder.
Settings_place find_settings(const Settings_environment& environment, Settings_access access);

// A settings file the caller names: its logs beside it, else in the user's log folder.
Settings_place settings_at(const std::filesystem::path& file);

} // namespace ovex
