#pragma once

#include <QString>

#include <filesystem>

namespace ovex {

// A file name from a window, as the system names the file: on Windows the UTF-16 name whole, on POSIX the
// bytes Qt itself would open (the locale's file-name encoding).
std::filesystem::path path_of(const QString& name);
// The other way, for a window to show or open.
QString qt_file_name(const std::filesystem::path& path);

} // namespace ovex
