#pragma once

#include <string>
#include <system_error>

namespace ovex {

// The system's words for an error, as UTF-8 without the trailing period or line end, for a box or a line.
// On Windows the system's own message in the user's language (the narrow message is in the ANSI code page).
std::string error_words(const std::error_code& error);

} // namespace ovex
