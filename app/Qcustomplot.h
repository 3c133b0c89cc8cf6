#pragma once

// QCustomPlot's header uses Qt's keywords "signals" and "foreach", which the program turns off
// (QT_NO_KEYWORDS, so that they cannot rewrite core names): they are given back for that header alone.
#define signals Q_SIGNALS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef foreach
#undef signals
