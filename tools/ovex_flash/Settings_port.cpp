#include "tools/ovex_flash/Settings_port.h"

#include "app/program_path.h"

// The store's template bodies; this file reads through them, never writes.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ovex::flash_cli {

std::string terminal_settings_path() {
    const std::string program = program_path();
    if (program.empty())
        return {};
    return (std::filesystem::path(program).parent_path() / "ovex-terminal.INI").string();
}

std::optional<std::string> settings_port(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    // The same store the terminal uses: names match in any letter case.
    CSimpleIniA ini(false, false, false);
    if (ini.LoadData(content.str()) < 0)
        return std::nullopt;
    const char* value = ini.GetValue("com", "com", nullptr);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace ovex::flash_cli
