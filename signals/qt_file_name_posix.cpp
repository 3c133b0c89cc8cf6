/*
 * Converts between Qt file names and native paths through QFile's encoding, in both directions.
 */
#include "signals/Qt_file_name.h"

#include <QFile>

namespace ovex {

std::filesystem::path path_of(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString qt_file_name(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace ovex
