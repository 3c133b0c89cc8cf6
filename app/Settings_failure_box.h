#pragma once

#include "app/Ini_file.h"
#include "log/Message_box.h"

#include <string>

namespace ovex {

// What the program says when its settings could not be written at the end: the text of its box for a file
// it could not save, the file, and where the settings went instead.
std::string settings_failure_text(const Settings_write_failure& failure);

// What the program says when its settings file could not be read as it writes it: the file, why, and that it
// is left as it is.
std::string settings_read_failure_text(const Settings_read_failure& failure);

// A settings file that could not be read is told in box at once, and every write failure of store is shown
// in box, with the system's reason beneath, which must outlive store:
// on Linux started from a desktop entry and on Windows alike, nobody reads standard error.
void tell_settings_failures(Tini_file& store, Message_box& box);

} // namespace ovex
