#include "app/Settings_location.h"
#include "app/program_path.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace ovex {

std::string program_path() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink does not say whether it cut the name short: retry with room to spare.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
std::string user_config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute())
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return {};
    return (std::filesystem::path(home) / ".config").string();
}

} // namespace ovex
