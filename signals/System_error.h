#pragma once

#include <string>

namespace ovex {

// The system's words for why its last call on this thread failed (errno on POSIX, GetLastError on
// Windows, in the system's language), as UTF-8, without the line break and full stop some systems end them
// with. Asked for at once after the failed call, before anything else can set it again.
std::string last_system_error();

} // namespace ovex
