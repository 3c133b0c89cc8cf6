#pragma once

#include <string>

namespace ovex {

// Tells the user that the settings file could not be written, where standard error is seen by nobody. It is
// called as the program ends, after the window toolkit is gone, so it uses the system's own box.
void show_settings_write_failure(const std::string& path);

} // namespace ovex
