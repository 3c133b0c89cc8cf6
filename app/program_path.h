#pragma once

#include <filesystem>

namespace ovex {

// Full path of the running program file; empty when the system cannot tell.
std::filesystem::path program_path();

// The settings file beside a program: its path with the extension replaced by ".INI", or ".INI" added when
// the file name has none ("/opt/ovex/ovex-terminal" -> "/opt/ovex/ovex-terminal.INI"). Empty for an empty
// path.
std::filesystem::path settings_path_for(const std::filesystem::path& program);

} // namespace ovex
