#include "app/Window_placement.h"

#include <algorithm>

namespace ovex {

namespace {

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

} // namespace

QPoint place_window(const Window_layout& layout, QSize frame) {
    std::vector<QPoint> places;
    add_neighbours(places, layout.main);
    for (const QRect& other : layout.placed)
        add_neighbours(places, other);
    for (const QPoint& corner : places) {
        if (free_at(layout, QRect(corner, frame)))
            return corner;
    }
    const int step = cascade_step * static_cast<int>(layout.placed.size());
    const int left = layout.main.left() + cascade_step + step;
    const int top = layout.buttons_bottom + 1 + step;
    // Kept on the screen where it can be, but never raised over the buttons.
    return {std::max(layout.screen.left(), std::min(left, layout.screen.right() + 1 - frame.width())),
            std::max(layout.buttons_bottom + 1, std::min(top, layout.screen.bottom() + 1 - frame.height()))};
}

} // namespace ovex
