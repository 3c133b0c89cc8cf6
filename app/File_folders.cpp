#include "app/File_folders.h"

#include "app/Ini_file.h"
#include "app/User_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace ovex {

namespace {

const std::string section = "folders";

std::string key_of(File_kind kind) {
    return kind == File_kind::firmware ? "firmware" : "configuration";
}

} // namespace

QString File_folders::folder(File_kind kind) const {
    const std::string stored = settings_.ReadString(section, key_of(kind), "");
    const QString folder = QUrl(QString::fromLatin1(stored)).toLocalFile();
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    return user_folder(QStandardPaths::DocumentsLocation);
}

void File_folders::remember(File_kind kind, const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    settings_.WriteString(section, key_of(kind),
                          QUrl::fromLocalFile(folder).toEncoded(QUrl::FullyEncoded).toStdString());
}

} // namespace ovex
