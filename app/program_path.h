#pragma once

#include <string>

namespace ovex {

// Full path of the running program file; empty when the system cannot tell.
std::string program_path();

// The settings file beside a program: its path with the extension replaced by ".INI", or ".INI" added when
// the file name has none ("/opt/ovex/ovex-terminal" -> "/opt/ovex/ovex-terminal.INI"). Empty for an empty
// path.
std::string settings_path_for(const std::string& program);

} // namespace ovex
