#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace ovex {

// Where the next window goes when nothing says where: beside the main window where the screen has room for
// it (to its right, then below it, then beside a window already placed there), never over the main window
// or another placed window; else cascaded over the main window below its buttons, each a step further,
// so those stay in sight. Rectangles are frames in screen coordinates.
struct Window_layout {
    QRect screen;
    QRect main;
    // The lowest edge of the main window's buttons, on the screen.
    int buttons_bottom = 0;
    std::vector<QRect> placed;
};

inline constexpr int cascade_step = 30;

QPoint place_window(const Window_layout& layout, QSize frame);

} // namespace ovex
