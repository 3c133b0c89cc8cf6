/*
 * Chooses the settings file and the log folders. The choice between a file beside the program and
 * the user's own file rests on what exists on disk and on the write checks that the environment
 * supplies. Only read-write access creates the user's folder and moves older settings and logs
 * there. A file named by the caller skips that choice and only gets its log folders worked out.
 */
#include "app/Settings_location.h"

#include "app/program_path.h"
#include "signals/File_names.h"

#include <random>
#include <string>
#include <system_error>

namespace ovex {

namespace fs = std::filesystem;

namespace {

// An empty path counts as absent, and so does one that cannot be checked, because exists() returns
// false on an error.
bool present(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// A rename, or where that cannot be done (another file system) a copy and a removal. The source stays
// whole until its copy is.
bool move_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    // With copy_options::none an existing target makes the copy fail instead of being overwritten.
    if (!fs::copy_file(from, to, fs::copy_options::none, error) || error)
        return false;
    // The move counts as done even when the source cannot be removed, since the copy is already
    // complete.
    fs::remove(from, error);
    return true;
}

// The log files the terminal wrote there ("ovex-2026-12-16-COM7.log"); anything else in the folder belongs
// to someone else. The folder goes when nothing is left in it.
void move_old_logs(const fs::path& old_folder, const fs::path& new_folder) {
    std::error_code error;
    if (old_folder.empty() || new_folder.empty() || !fs::is_directory(old_folder, error))
        return;
    fs::create_directories(new_folder, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(old_folder, error)) {
        const std::string name = utf8_text(entry.path().filename());
        // A log whose name is already taken in the new folder stays where it is, which also keeps
        // the old folder from being removed below.
        if (!name.starts_with("ovex-") || !name.ends_with(".log") ||
            present(new_folder / entry.path().filename()))
            continue;
        move_file(entry.path(), new_folder / entry.path().filename());
    }
    // remove() deletes a folder only when it is empty; otherwise it sets an error, which is
    // ignored here.
    fs::remove(old_folder, error);
}

// Once: only while the user's own file does not exist yet.
void move_old_settings(const Settings_environment& environment, const fs::path& user_file) {
    if (present(user_file) || !present(environment.old_settings))
        return;
    // When the settings file cannot be moved, the logs stay at the old place with it.
    if (!move_file(environment.old_settings, user_file))
        return;
    for (const fs::path& folder : environment.old_log_folders)
        move_old_logs(folder, environment.log_folder);
}

bool in_system_folder(const fs::path& folder, const std::vector<fs::path>& system_folders) {
    for (const fs::path& system : system_folders)
        if (!system.empty() && inside_folder(folder, system))
            return true;
    return false;
}

} // namespace

bool folder_writable(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    // Opening with "wb" would empty an existing file, so the name gets a random number, and a name
    // that is taken all the same answers false without being touched.
    const fs::path probe = folder / (".ovex-write-test-" + std::to_string(std::random_device{}()));
    if (fs::exists(probe, error))
        return false;
    std::FILE* file = open_file(probe, "wb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    fs::remove(probe, error);
    return true;
}

// Compares whole folder names from the root down, so /usr/local/bin lies inside /usr but /usrlocal
// does not. Normalising works on the text alone: ".." is folded away, symbolic links are not
// followed.
bool inside_folder(const fs::path& folder, const fs::path& root) {
    const fs::path inner = folder.lexically_normal();
    const fs::path outer = root.lexically_normal();
    auto name = inner.begin();
    for (const fs::path& part : outer) {
        // A root given with a separator at its end ends in an empty name.
        if (part.empty())
            continue;
        if (name == inner.end() || !same_name(*name, part))
            return false;
        ++name;
    }
    return true;
}

Settings_place find_settings(const Settings_environment& environment, Settings_access access) {
    Settings_place place;
    const fs::path beside = settings_path_for(environment.program);
    if (beside.empty() && environment.config_folder.empty())
        return place;
    const fs::path user_file =
        environment.config_folder.empty() ? fs::path() : environment.config_folder / settings_file_name;
    // A program path without a folder part stands for the current folder.
    const fs::path program_folder = beside.parent_path().empty() ? fs::path(".") : beside.parent_path();
    const bool beside_exists = present(beside);
    const bool folder_open = !beside.empty() && environment.can_write_folder(program_folder);
    // An existing file needs both itself and its folder writable, and may lie in a system folder.
    // A new one needs a writable folder outside the system folders.
    const bool use_beside =
        beside_exists ? folder_open && environment.can_write_file(beside)
                      : folder_open && !in_system_folder(program_folder, environment.system_folders);

    // Without a config folder the file beside the program is taken even if it cannot be written,
    // and fallback stays empty.
    if (!beside.empty() && (use_beside || user_file.empty())) {
        place.file = beside;
        place.beside_program = true;
        place.fallback = user_file;
        place.log_folders.push_back(program_folder / "logs");
        if (!environment.log_folder.empty())
            place.log_folders.push_back(environment.log_folder);
        return place;
    }

    place.file = user_file;
    if (access == Settings_access::read_write) {
        std::error_code error;
        fs::create_directories(environment.config_folder, error);
        // The folder has to exist first, as neither a rename nor a copy creates it.
        move_old_settings(environment, user_file);
    } else if (!present(user_file) && present(environment.old_settings)) {
        // The terminal moves it at its next start; until then this is the user's file.
        place.file = environment.old_settings;
    }
    // A file beside the program that gets this far has failed a write check, so it can only supply
    // defaults.
    if (beside_exists)
        place.defaults = beside;
    place.log_folders.push_back(environment.log_folder.empty() ? environment.config_folder / "logs"
                                                               : environment.log_folder);
    return place;
}

Settings_place settings_at(const fs::path& file) {
    Settings_place place;
    place.file = file;
    place.beside_program = true;
    std::error_code ignored;
    // Made absolute so that a bare name has a parent: "my.INI" with /work as the current folder
    // gives /work/logs.
    if (!file.empty())
        place.log_folders.push_back(fs::absolute(file, ignored).parent_path() / "logs");
    const fs::path user_logs = system_settings_environment().log_folder;
    if (!user_logs.empty())
        place.log_folders.push_back(user_logs);
    return place;
}

} // namespace ovex
