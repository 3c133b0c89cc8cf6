#include "app/Settings_location.h"
#include "app/program_path.h"
#include "signals/Safe_file.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace ovex {

namespace fs = std::filesystem;

namespace {

// The XDG rule: a variable that is unset, empty or relative is ignored and the default under home is used.
fs::path xdg_folder(const char* variable, const fs::path& home, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && fs::path(value).is_absolute())
        return value;
    return home.empty() ? fs::path() : home / fallback;
}

} // namespace

fs::path program_path() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink does not say whether it cut the name short: retry with room to spare.
        if (static_cast<std::size_t>(length) < buffer.size())
            return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

Settings_environment system_settings_environment() {
    const char* home_value = std::getenv("HOME");
    const fs::path home = home_value != nullptr && *home_value != '\0' ? fs::path(home_value) : fs::path();
    const fs::path config = xdg_folder("XDG_CONFIG_HOME", home, ".config");
    const fs::path data = xdg_folder("XDG_DATA_HOME", home, ".local/share");

    Settings_environment environment;
    environment.program = program_path();
    environment.system_folders = {"/usr", "/opt"};
    if (!config.empty()) {
        environment.config_folder = config / "ovex-terminal";
        environment.old_settings = config / settings_file_name;
        // Logs went beside the settings file, else to the data folder under the program's window title.
        environment.old_log_folders.push_back(config / "logs");
    }
    if (!data.empty()) {
        environment.log_folder = data / "ovex-terminal" / "logs";
        environment.old_log_folders.push_back(data / "OVEX terminal" / "logs");
    }
    return environment;
}

// By the rule the settings are written by: a file nobody may write is refused to root too.
bool file_writable(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error) && !replace_refusal(path);
}

bool same_name(const fs::path& a, const fs::path& b) {
    return a.native() == b.native();
}

} // namespace ovex
