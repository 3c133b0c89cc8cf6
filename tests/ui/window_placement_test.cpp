#include "app/Window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}
QT_END_NAMESPACE

namespace ovex {
namespace {

// The main window's frame at the screen's corner, its buttons ending 380 pixels down; the terminal and the
// debug window as framed.
const QRect main_frame{0, 0, 1232, 748};
constexpr int buttons_bottom = 380;
const QSize terminal{718, 699};
const QSize debug{700, 633};

TEST(Window_placement, BesideTheMainWindowWhereTheScreenHasRoomElseCascadedBelowItsButtons) {
    const struct {
        const char* screen_name;
        QRect screen;
        QPoint terminal_at;
        QPoint debug_at;
    } cases[] = {
        // Room to the right for one and below for the other.
        {"2560 x 1440", {0, 0, 2560, 1440}, {1232, 0}, {0, 748}},
        // Room below only, for both side by side.
        {"1920 x 1600", {0, 0, 1920, 1600}, {0, 748}, {718, 748}},
        // Room to the right for one; the other cascaded, kept on the screen.
        {"2000 x 1080", {0, 0, 2000, 1080}, {1232, 0}, {60, buttons_bottom + 1 + 30}},
        // No room anywhere: both over the main window under its buttons, a step apart, as far up the screen
        // as they go without covering the buttons.
        {"1920 x 1040", {0, 0, 1920, 1040}, {30, buttons_bottom + 1}, {60, 1040 - 633}},
        {"1366 x 768", {0, 0, 1366, 768}, {30, buttons_bottom + 1}, {60, buttons_bottom + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen_name);
        Window_layout layout{c.screen, main_frame, buttons_bottom, {}};
        const QPoint terminal_at = place_window(layout, terminal);
        EXPECT_EQ(terminal_at, c.terminal_at);
        layout.placed.emplace_back(terminal_at, terminal);
        const QPoint debug_at = place_window(layout, debug);
        EXPECT_EQ(debug_at, c.debug_at);
        EXPECT_GT(debug_at.y(), buttons_bottom) << "the buttons stay in sight";
    }
}

} // namespace
} // namespace ovex
