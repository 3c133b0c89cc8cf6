#pragma once

#include "app/Settings_location.h"

#include <optional>
#include <string>

namespace ovex::flash_cli {

// The terminal's settings file, found as the terminal finds it: beside this program, else the user's own.
Settings_place terminal_settings();

// The key com of section com in the settings at place, or nothing when they cannot be read or have no such
// key. Nothing is written or moved: the command-line program never changes the terminal's settings.
std::optional<std::string> settings_port(const Settings_place& place);

} // namespace ovex::flash_cli
