#pragma once

#include "app/Ini_file.h"
#include "log/Message_box.h"

#include <string>

namespace ovex {

// What the program says when its settings could not be written at the end: the text of its box for a file
// it could not save, the file, and where the settings went instead.
std::string settings_failure_text(const Settings_write_failure& failure);

// Every write failure of store is shown in box, with the system's reason beneath, which must outlive store:
// on Linux started from a desktop entry and on Windows alike, nobody reads standard error.
void tell_settings_failures(Tini_file& store, Message_box& box);

} // namespace ovex
