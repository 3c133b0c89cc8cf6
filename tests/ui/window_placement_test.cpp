#include "app/Window_placement.h"

#include <gtest/gtest.h>

#include <QMargins>

#include <cstdint>
#include <limits>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
QT_END_NAMESPACE

namespace ovex {
namespace {

// Windows' frame around a client area: borders of 8 pixels, a title bar of 32 (24 above the client at 100 %).
const QMargins frame{8, 32, 8, 8};
// The main window's client area as designed (the menu bar above the designed 700), its buttons ending 380
// pixels below its frame's top; the terminal and the debug window as framed, and the least a terminal
// window is made.
const QSize main_client{1216, 720};
constexpr int buttons_bottom = 380;
const QSize terminal{718, 699};
const QSize least_terminal{616, 400};
const QSize debug{700, 633};
const QSize trend{916, 552};
const QSize least_trend{336, 272};
constexpr int scroll_bar = 17;

struct Screen_case {
    const char* name;
    // The screen's available area in the program's pixels: the system's scale divides the screen's own.
    QRect screen;
    QRect terminal_at;
    bool terminal_beside;
    QRect debug_at;
    bool debug_beside;
    QRect trend_at;
    bool trend_beside;
};

// The signal panels fill the main window below its buttons: a window beside the main window leaves them in
// sight, one the screen has no room for goes over the main window below its buttons (the program keeps it
// behind the main window).
TEST(Window_placement,
     BesideTheMainWindowWhereTheScreenHasRoomMadeSmallerWhereItMayElseOverItBelowItsButtons) {
    const Screen_case cases[] = {
        {"2560 x 1440 at 100 %",
         {0, 0, 2560, 1400},
         {1232, 0, 718, 699},
         true,
         {0, 760, 700, 633},
         true,
         {1232, 699, 916, 552},
         true},
        // The terminal is made 30 pixels narrower to fit to the right; the debug window is never made
        // smaller and goes over the main window; the trend takes the strip below the main window.
        {"1920 x 1080 at 100 %",
         {0, 0, 1920, 1040},
         {1232, 0, 688, 699},
         true,
         {30, 381, 700, 633},
         false,
         {0, 760, 916, 280},
         true},
        {"1920 x 1200 at 100 %",
         {0, 0, 1920, 1160},
         {1232, 0, 688, 699},
         true,
         {30, 381, 700, 633},
         false,
         {0, 760, 916, 400},
         true},
        // No room beside the main window, which fills the screen: both under the buttons, a step apart, as
        // far up as they go without covering them; the trend in the lower right corner, as small as it is
        // made.
        {"1920 x 1080 at 150 %",
         {0, 0, 1280, 693},
         {30, 381, 718, 699},
         false,
         {60, 381, 700, 633},
         false,
         {944, 421, 336, 272},
         false},
        {"1366 x 768 at 100 %",
         {0, 0, 1366, 728},
         {30, 381, 718, 699},
         false,
         {60, 381, 700, 633},
         false,
         {1030, 456, 336, 272},
         false},
        {"2560 x 1440 at 150 %",
         {0, 0, 1707, 933},
         {30, 381, 718, 699},
         false,
         {60, 381, 700, 633},
         false,
         {1232, 0, 475, 552},
         true},
    };
    for (const Screen_case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect main = main_window_frame(c.screen, main_client, frame, scroll_bar);
        Window_layout layout{c.screen, main, buttons_bottom, {}};
        const Window_place terminal_place = place_window(layout, terminal, least_terminal);
        EXPECT_EQ(terminal_place.frame, c.terminal_at);
        EXPECT_EQ(terminal_place.beside, c.terminal_beside);
        layout.placed.push_back(terminal_place.frame);
        const Window_place debug_place = place_window(layout, debug, debug);
        EXPECT_EQ(debug_place.beside, c.debug_beside);
        if (c.debug_beside)
            EXPECT_EQ(debug_place.frame, c.debug_at);
        else
            EXPECT_EQ(debug_place.frame.topLeft(), c.debug_at.topLeft());
        EXPECT_GT(debug_place.frame.top(), buttons_bottom) << "the buttons stay in sight";

        // The trend, shown later, beside the main window and the windows beside it.
        Window_layout later{c.screen, main, buttons_bottom, {}};
        for (const Window_place& shown : {terminal_place, debug_place}) {
            if (shown.beside)
                later.placed.push_back(shown.frame);
        }
        const Window_place trend_place = place_window(later, trend, least_trend);
        EXPECT_EQ(trend_place.beside, c.trend_beside);
        if (trend_place.beside) {
            EXPECT_EQ(trend_place.frame, c.trend_at);
            EXPECT_FALSE(trend_place.frame.intersects(main)) << "clear of the signal panels";
        }
    }
}

// Cut short in one direction, the client area gets a scroll bar's room in the other where the screen has it,
// so that it scrolls one way only.
TEST(Window_placement, TheMainWindowTakesItsDesignedSizeOrAllTheScreenHasAtItsCorner) {
    EXPECT_EQ(main_window_frame({0, 0, 1920, 1040}, main_client, frame, scroll_bar), QRect(0, 0, 1232, 760));
    EXPECT_EQ(main_window_frame({0, 0, 1280, 693}, main_client, frame, scroll_bar), QRect(0, 0, 1249, 693));
    EXPECT_EQ(main_window_frame({0, 0, 1024, 728}, main_client, frame, scroll_bar), QRect(0, 0, 1024, 728));
    EXPECT_EQ(main_window_frame({0, 0, 1100, 1040}, main_client, frame, scroll_bar), QRect(0, 0, 1100, 777));
    // A task bar on the left: the area starts beside it.
    EXPECT_EQ(main_window_frame({48, 0, 1318, 768}, main_client, frame, scroll_bar), QRect(48, 0, 1232, 760));
}

constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int32_t>::min();

struct Stored_case {
    const char* name;
    Stored_place stored;
    std::optional<QRect> used;
};

// Places as the settings file may hold them, on a 1920 x 1040 area with a second screen of 1280 x 1024 to its
// right: numbers near the ends of 32 bits once overflowed inside Qt's rectangle.
TEST(Window_placement, AStoredPlaceIsUsedOnlyWhereTheWindowCanBeTakenHoldOf) {
    const std::vector<QRect> screens{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    const Stored_case cases[] = {
        {"on the first screen", {30, 40, 702, 659}, QRect(30, 40, 702, 659)},
        {"on the second screen", {2000, 100, 702, 659}, QRect(2000, 100, 702, 659)},
        {"partly off the right edge, its title bar reachable",
         {1800, 100, 702, 659},
         QRect(1800, 100, 702, 659)},
        {"larger than the screen: made its size", {0, 0, 3000, 2000}, QRect(0, 0, 1920, 1040)},
        {"left at the largest number", {most, 40, 702, 659}, std::nullopt},
        {"top at the largest number", {30, most, 702, 659}, std::nullopt},
        {"left and top at the smallest number", {least, least, 702, 659}, std::nullopt},
        {"width at the largest number", {30, 40, most, 659}, std::nullopt},
        {"height at the largest number", {30, 40, 702, most}, std::nullopt},
        {"no size", {30, 40, 0, 659}, std::nullopt},
        {"negative size", {30, 40, -702, 659}, std::nullopt},
        {"below every screen", {30, 1100, 702, 659}, std::nullopt},
        {"title bar above the screen", {30, -600, 702, 659}, std::nullopt},
        {"all but a sliver off the left edge", {-650, 40, 702, 659}, std::nullopt},
        {"beyond both screens", {3300, 40, 702, 659}, std::nullopt},
    };
    for (const Stored_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usable_place(c.stored, screens), c.used);
    }
}

} // namespace
} // namespace ovex
