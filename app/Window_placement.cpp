#include "app/Window_placement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ovex {

namespace {

// Far beyond any screen: a stored size larger than this is no size a window was ever given.
constexpr std::int64_t largest_size = 1 << 16;

bool free_at(const Window_layout& layout, const QRect& place) {
    if (!layout.screen.contains(place) || place.intersects(layout.main))
        return false;
    return std::none_of(layout.placed.begin(), layout.placed.end(),
                        [&place](const QRect& other) { return place.intersects(other); });
}

// Right of a window, top edges level, and below it, left edges level.
void add_neighbours(std::vector<QPoint>& places, const QRect& window) {
    places.emplace_back(window.right() + 1, window.top());
    places.emplace_back(window.left(), window.bottom() + 1);
}

std::vector<QPoint> corners(const Window_layout& layout) {
    std::vector<QPoint> places;
    add_neighbours(places, layout.main);
    for (const QRect& other : layout.placed)
        add_neighbours(places, other);
    return places;
}

// The largest free place at one of the corners, the window made as small as the room there asks, but no
// smaller than least.
std::optional<QRect> largest_smaller_place(const Window_layout& layout, QSize frame, QSize least) {
    std::optional<QRect> best;
    for (const QPoint& corner : corners(layout)) {
        const QSize room(layout.screen.right() + 1 - corner.x(), layout.screen.bottom() + 1 - corner.y());
        const QSize size = frame.boundedTo(room);
        if (size.width() < least.width() || size.height() < least.height())
            continue;
        const QRect place(corner, size);
        if (free_at(layout, place) && (!best || std::int64_t{size.width()} * size.height() >
                                                    std::int64_t{best->width()} * best->height()))
            best = place;
    }
    return best;
}

// Each window over the main window a step further than the last one there.
QPoint cascaded(const Window_layout& layout, QSize frame) {
    const auto over_main =
        std::count_if(layout.placed.begin(), layout.placed.end(),
                      [&layout](const QRect& other) { return other.intersects(layout.main); });
    const int step = cascade_step * static_cast<int>(over_main);
    const int left = layout.main.left() + cascade_step + step;
    const int top = layout.buttons_bottom + 1 + step;
    // Kept on the screen where it can be, but never raised over the buttons.
    return {std::max(layout.screen.left(), std::min(left, layout.screen.right() + 1 - frame.width())),
            std::max(layout.buttons_bottom + 1, std::min(top, layout.screen.bottom() + 1 - frame.height()))};
}

// The length of [start, start + length) that lies within [from, to).
std::int64_t overlap(std::int64_t start, std::int64_t length, std::int64_t from, std::int64_t to) {
    return std::max<std::int64_t>(0, std::min(start + length, to) - std::max(start, from));
}

} // namespace

Window_place place_window(const Window_layout& layout, QSize frame, QSize least) {
    for (const QPoint& corner : corners(layout)) {
        if (free_at(layout, QRect(corner, frame)))
            return {QRect(corner, frame), true};
    }
    if (const std::optional<QRect> smaller = largest_smaller_place(layout, frame, least.boundedTo(frame)))
        return {*smaller, true};
    return {QRect(cascaded(layout, frame), frame), false};
}

QRect main_window_frame(const QRect& screen, QSize designed_client, QMargins margins, int scroll_bar) {
    const QSize room = screen.size().shrunkBy(margins);
    QSize client = designed_client;
    if (designed_client.height() > room.height())
        client.rwidth() += scroll_bar;
    if (designed_client.width() > room.width())
        client.rheight() += scroll_bar;
    return {screen.topLeft(), client.grownBy(margins).boundedTo(screen.size())};
}

bool plausible_size(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= largest_size && height <= largest_size;
}

std::optional<QRect> usable_place(const Stored_place& stored, const std::vector<QRect>& screens) {
    if (!plausible_size(stored.width, stored.height))
        return std::nullopt;
    const std::int64_t grip_length = std::min<std::int64_t>(grip_width, stored.width);
    const std::int64_t grip_depth = std::min<std::int64_t>(grip_height, stored.height);
    for (const QRect& screen : screens) {
        const std::int64_t across =
            overlap(stored.left, stored.width, screen.left(), std::int64_t{screen.right()} + 1);
        const std::int64_t down =
            overlap(stored.top, grip_depth, screen.top(), std::int64_t{screen.bottom()} + 1);
        if (across < grip_length || down < grip_depth)
            continue;
        // On this screen, so the numbers are a screen's own.
        return QRect(static_cast<int>(stored.left), static_cast<int>(stored.top),
                     static_cast<int>(std::min<std::int64_t>(stored.width, screen.width())),
                     static_cast<int>(std::min<std::int64_t>(stored.height, screen.height())));
    }
    return std::nullopt;
}

std::vector<QRect> available_screens() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

void bring_forward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace ovex
