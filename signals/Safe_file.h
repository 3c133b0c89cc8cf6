#pragma once

#include <filesystem>
#include <string_view>

namespace ovex {

// Replaces the file at path with content so that the old file stays whole until the new one is complete on
// disk: the content goes to a temporary file in the same folder, is flushed, and is renamed over the old one.
// Returns false, leaving the old file untouched and no temporary behind, when any step fails; the system's
// reason for that step is then last_system_error()'s (System_error.h). A path that is
// a symbolic link writes the file it leads to; a replaced file keeps its permissions, a new one gets what the
// user's new files get.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);

} // namespace ovex
