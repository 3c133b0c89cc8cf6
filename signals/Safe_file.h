#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ovex {

// Replaces the file at path with content so that the old file stays whole until the new one is complete on
// disk: the content goes to a temporary file in the same folder, is flushed, and is renamed over the old one.
// Returns false, leaving the old file untouched and no temporary behind, when any step fails, with why in
// error. A target the user may not write is refused (replace_refusal). A path that is a symbolic link writes
// the file it leads to; a replaced file keeps its permissions, a new one gets what the user's new files get.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           std::error_code& error);
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Why the existing file at path may not be replaced by this user, or no error when it may (or does not
// exist): a folder, a file that nobody may write (write-protected, which holds for root too, as a read-only
// file does for an administrator on Windows), or one the user's rights do not let them write. A symbolic link
// is judged by the file it leads to.
std::error_code replace_refusal(const std::filesystem::path& path);

} // namespace ovex
