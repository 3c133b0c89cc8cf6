#pragma once

#include <optional>
#include <string>

namespace ovex::flash_cli {

// The terminal's settings file beside this program: ovex-terminal.INI in the program's folder.
std::string terminal_settings_path();

// The key com of section com in the settings file at path, or nothing when the file cannot be read or has
// no such key. The file is only read: the command-line program never writes the terminal's settings.
std::optional<std::string> settings_port(const std::string& path);

} // namespace ovex::flash_cli
