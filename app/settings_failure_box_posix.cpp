#include "app/Settings_failure_box.h"

namespace ovex {

// Standard error already has it: started from a terminal or a desktop session, it lands where Linux keeps a
// program's messages.
void show_settings_write_failure(const std::string&) {}

} // namespace ovex
