#include "app/Program_fonts.h"

namespace ovex {

// Windows has Tahoma, MS Sans Serif and System itself.
QString metric_font_folder() {
    return {};
}

} // namespace ovex
