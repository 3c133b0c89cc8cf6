/*
 * Looks for a folder to propose: a candidate counts only if it has a path and exists, else home
 * serves.
 */
#include "app/User_folder.h"

#include <QDir>

namespace ovex {

QString user_folder(QStandardPaths::StandardLocation preferred) {
    for (const QStandardPaths::StandardLocation place : {preferred, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(place);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

} // namespace ovex
