#include "app/Settings_failure_box.h"

#include <windows.h>

namespace ovex {

// The text of the program's box for a file it could not save, and the file, so it can be looked at.
void show_settings_write_failure(const std::string& path) {
    const std::string text = "File write error occurred!\n\n" + path;
    MessageBoxA(nullptr, text.c_str(), "OVEX terminal", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace ovex
