/*
 * Restores a window's place from a settings section and writes it back only when it has changed.
 * The constructor, restore() and placed() each take the present place as the known one, and
 * remember() compares against it, so they must run after the program's own placing and before the
 * user's.
 */
#include "app/Window_memory.h"

#include "app/Window_placement.h"
#include "log/Log_settings.h"

#include <QWidget>

#include <algorithm>
#include <limits>

namespace ovex {

namespace {

// Marks a missing key. Zero or -1 would not do, as both are real coordinates on a desktop with
// several screens.
constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();

} // namespace

// known_ is declared last, so window_ is already bound when current() reads it.
Window_memory::Window_memory(QWidget& window, Log_settings& settings, std::string section, QSize least)
    : window_(window), settings_(settings), section_(std::move(section)), least_(least), known_(current()) {}

bool Window_memory::restore() {
    const std::int32_t left = settings_.ReadInteger(section_, "Left", none);
    const std::int32_t top = settings_.ReadInteger(section_, "Top", none);
    // With a least width of 400, a stored 300 becomes 400. A missing size falls back to the
    // window's present one.
    const Stored_place stored{
        left, top, std::max(least_.width(), settings_.ReadInteger(section_, "Width", window_.width())),
        std::max(least_.height(), settings_.ReadInteger(section_, "Height", window_.height()))};
    const bool maximised = settings_.ReadInteger(section_, "Maximised", 0) != 0;
    const std::optional<QRect> usable =
        left != none && top != none ? usable_place(stored, available_screens()) : std::nullopt;
    if (usable) {
        // A maximised window's state is set from its normal place: it goes back there when restored.
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
        window_.move(usable->topLeft());
        window_.resize(usable->size());
    }
    if (maximised)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    // Read back from the window rather than taken from the settings, so a place cut to fit the
    // screen does not count as the user's change.
    known_ = current();
    return usable.has_value() || maximised;
}

void Window_memory::placed() {
    known_ = current();
}

void Window_memory::remember() {
    const Place now = current();
    if (now == known_)
        return;
    settings_.WriteInteger(section_, "Left", now.normal.x());
    settings_.WriteInteger(section_, "Top", now.normal.y());
    settings_.WriteInteger(section_, "Width", now.normal.width());
    settings_.WriteInteger(section_, "Height", now.normal.height());
    settings_.WriteInteger(section_, "Maximised", now.maximised ? 1 : 0);
    known_ = now;
}

// A top-level window's position is its frame's, its size its client area's.
Window_memory::Place Window_memory::current() const {
    const Qt::WindowStates state = window_.windowState();
    // Full screen counts as maximised, so such a window opens maximised next time.
    const bool maximised = state.testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!maximised && !state.testFlag(Qt::WindowMinimized))
        return {QRect(window_.pos(), window_.size()), false};
    // The frame around the client area is the same in every state.
    const QRect normal = window_.normalGeometry();
    // normalGeometry() leaves out the frame, but move() expects the frame's corner. With the
    // client at (108, 131) and the frame at (100, 100) the offset is (8, 31), and a normal corner
    // of (208, 231) is kept as (200, 200).
    const QPoint frame_offset = window_.geometry().topLeft() - window_.pos();
    return {QRect(normal.topLeft() - frame_offset, normal.size()), maximised};
}

} // namespace ovex
