/*
 * Converts between Qt file names and native paths as wide strings.
 */
#include "signals/Qt_file_name.h"

namespace ovex {

std::filesystem::path path_of(const QString& name) {
    return std::filesystem::path(name.toStdWString());
}

QString qt_file_name(const std::filesystem::path& path) {
    return QString::fromStdWString(path.native());
}

} // namespace ovex
