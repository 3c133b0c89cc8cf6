#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace ovex {

// Where the next window goes when nothing says where. The main window's signal panels fill all of it below
// its buttons, so a window that lies over the main window covers them: it goes beside the main window where
// the screen has room for it (to its right, then below it, then beside a window already placed there), at
// its own size or, where that does not fit, made smaller down to the least it can be used at, never over
// the main window or another placed window. Where there is no such room it goes over the main window,
// cascaded below its buttons, each a step further, so those stay in sight; it is then to be kept behind the
// main window. Rectangles are frames in screen coordinates.
struct Window_layout {
    QRect screen;
    QRect main;
    // The lowest edge of the main window's buttons, on the screen.
    int buttons_bottom = 0;
    std::vector<QRect> placed;
};

inline constexpr int cascade_step = 30;

struct Window_place {
    QRect frame;
    // Clear of the main window and the placed ones; false: over the main window.
    bool beside = false;
};

// frame is the window's own size, least the smallest it may be made (both as framed).
Window_place place_window(const Window_layout& layout, QSize frame, QSize least);

// The main window's frame on a screen's available area: its designed size where that fits, else as much of
// it as fits, at the area's top left corner. margins: the frame around the client area; scroll_bar: how
// much a scroll bar takes, which a client area cut short in one direction needs room for in the other.
QRect main_window_frame(const QRect& screen, QSize designed_client, QMargins margins, int scroll_bar);

// A place as the settings file holds it: the frame's left and top edges and the client area's size, any
// numbers at all.
struct Stored_place {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The strip along a window's top edge, where it is taken hold of to be moved: a place is usable when this
// much of it lies on one screen.
inline constexpr int grip_width = 100;
inline constexpr int grip_height = 20;

// The stored place when the window can be taken hold of there on one of the screens (available areas), its
// size made no larger than that screen's; nothing when it is off every screen or its size is no size.
std::optional<QRect> usable_place(const Stored_place& stored, const std::vector<QRect>& screens);

// A size a window could have had: neither empty nor beyond every screen.
bool plausible_size(std::int64_t width, std::int64_t height);

// The available areas of the screens the program has now.
std::vector<QRect> available_screens();

// Shows a window where it was, out of the task bar when it was minimised (maximised when it was), in front
// of the others.
void bring_forward(QWidget& window);

} // namespace ovex
