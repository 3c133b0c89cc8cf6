#pragma once

#include <QStandardPaths>
#include <QString>

namespace ovex {

// Where a file the technician keeps (a recording, a picture) is proposed: the preferred standard folder when
// it exists, else the documents folder, else the home folder; never a hidden one beside the settings.
QString user_folder(QStandardPaths::StandardLocation preferred);

} // namespace ovex
