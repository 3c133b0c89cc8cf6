#include "app/Program_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace ovex {

namespace {

// Only the faces named by the windows: the folder holds others (Courier, Symbol) that would shadow what
// the font configuration offers for those names.
const char* const face_files[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf", "system.ttf"};

} // namespace

QStringList load_program_fonts(const QString& folder) {
    QStringList families;
    if (folder.isEmpty())
        return families;
    const QDir dir(folder);
    for (const char* file : face_files) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

QStringList load_program_fonts() {
    return load_program_fonts(metric_font_folder());
}

} // namespace ovex
