#pragma once

#include <QString>
#include <QStringList>

namespace ovex {

// The windows ask for Tahoma, MS Sans Serif and System by name and were laid out for their widths. Where
// the system keeps metric-compatible faces outside the font configuration (Debian's fonts-wine), they are
// loaded for this program; without them the names fall back as the font configuration decides.
// Gives the families loaded.
QStringList load_program_fonts();
QStringList load_program_fonts(const QString& folder);

// The folder of those faces on this system; empty where the system has the fonts itself.
QString metric_font_folder();

} // namespace ovex
