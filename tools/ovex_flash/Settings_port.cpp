#include "tools/ovex_flash/Settings_port.h"

#include "app/Ini_file.h"

namespace ovex::flash_cli {

Settings_place terminal_settings() {
    Settings_environment environment = system_settings_environment();
    // The terminal is installed beside this program; its settings file is named after it.
    if (!environment.program.empty())
        environment.program = environment.program.parent_path() / "ovex-terminal";
    return find_settings(environment, Settings_access::read_only);
}

std::optional<std::string> settings_port(const Settings_place& place) {
    // The same store the terminal uses: names match in any letter case, defaults read first.
    const Tini_file settings(place, Settings_access::read_only);
    std::string port = settings.ReadString("com", "com", "");
    if (port.empty())
        return std::nullopt;
    return port;
}

} // namespace ovex::flash_cli
