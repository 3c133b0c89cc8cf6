/*
 * Chooses where the settings file lives: beside the program if it exists or can be made there,
 * else in the user's configuration folder.
 */
#include "app/Settings_location.h"

#include "app/program_path.h"
#include "signals/Local_path.h"

#include <fstream>
#include <random>
#include <system_error>

namespace ovex {

namespace fs = std::filesystem;

bool folder_writable(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    const fs::path probe = folder / (".ovex-write-test-" + std::to_string(std::random_device{}()));
    // Opening an existing file would empty it, and the removal below would delete it.
    if (fs::exists(probe, error))
        return false;
    bool made = false;
    {
        // The inner block closes the file before its removal, because Windows does not normally
        // delete an open file.
        std::ofstream file(probe, std::ios::binary);
        made = static_cast<bool>(file);
    }
    fs::remove(probe, error);
    return made;
}

std::string settings_location(const std::string& program, const std::string& config_folder,
                              const std::function<bool(const fs::path&)>& writable) {
    const std::string beside = settings_path_for(program);
    std::error_code error;
    if (beside.empty() || config_folder.empty() || fs::exists(local_path(beside), error))
        return beside;
    const fs::path folder = local_path(beside).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (writable(folder.empty() ? fs::path(".") : folder))
        return beside;
    fs::create_directories(local_path(config_folder), error);
    return local_text(local_path(config_folder) / user_settings_name);
}

} // namespace ovex
