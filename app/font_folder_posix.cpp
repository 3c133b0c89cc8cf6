/*
 * Gives the fixed folder of Wine's fonts on POSIX systems.
 */
#include "app/Program_fonts.h"

namespace ovex {

QString metric_font_folder() {
    return QStringLiteral("/usr/share/wine/fonts");
}

} // namespace ovex
