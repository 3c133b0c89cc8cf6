#include "tests/ui/shell_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace ovex::test {
namespace {

// Lets the windows' events run until done holds or the deadline passes.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// The keys and values of one section of a settings file's text, keys in lower case; names match as the
// store matches them, without regard to case.
std::map<std::string, std::string> section_keys(const std::string& text, const std::string& section) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            inside = lower(line) == "[" + lower(section) + "]";
            continue;
        }
        const auto equals = line.find('=');
        if (inside && equals != std::string::npos)
            keys[lower(trimmed(line.substr(0, equals)))] = trimmed(line.substr(equals + 1));
    }
    return keys;
}

// Run offscreen, and on a virtual X display with a window manager that frames the windows
// (window_menu_wm_tests).
class Window_menu : public Shell_test {
protected:
    // The program's own show, once the main window has its frame: a display and its manager started with
    // the test may be slow on a busy machine.
    bool show_windows() {
        constexpr std::chrono::seconds display_start_limit{30};
        windows->show();
        return QTest::qWaitForWindowExposed(&form(), static_cast<int>(display_start_limit.count() * 1000)) &&
               wait_for([&] { return form().frameGeometry() != form().geometry(); }, display_start_limit);
    }

    QAction* command(const QString& caption) {
        for (QAction* item : form().WindowMenu->actions()) {
            if (item->text() == caption)
                return item;
        }
        return nullptr;
    }

    QWidget& trend() { return *windows->trend_win->widget(); }
    QWidget& terminal() { return windows->log_win; }
    QWidget& debug() { return windows->OknoDebug; }
    QRect screen() { return form().screen()->availableGeometry(); }
    // The window whose place the section keeps.
    QWidget& kept_in(const std::string& section) {
        if (section == "terminal_win")
            return terminal();
        return section == "debug_win" ? debug() : trend();
    }

    // A place on the screen, from its top left corner.
    QRect on_screen(int left, int top, int width, int height) {
        return {screen().topLeft() + QPoint(left, top), QSize(width, height)};
    }

    // Where the user puts a window: by its frame, at its client area's size.
    static void put(QWidget& window, const QRect& place) {
        window.move(place.topLeft());
        window.resize(place.size());
    }

    static QRect place_of(const QWidget& window) { return {window.pos(), window.size()}; }
};

// The Window menu stands after the described menus and the Signals menu; each command shows its window
// again after a close, brings it out of the task bar when minimised, and gives it the keyboard.
TEST_F(Window_menu, each_command_shows_its_window_again_unminimised_and_in_front) {
    start();
    ASSERT_TRUE(show_windows());
    ASSERT_NE(form().WindowMenu, nullptr);
    EXPECT_EQ(form().MainMenu1->actions().back(), form().WindowMenu->menuAction());
    QStringList items;
    for (QAction* item : form().WindowMenu->actions())
        items << item->text() + "|" + item->statusTip();
    EXPECT_EQ(items,
              (QStringList{"&Terminal|Show the terminal window with the frames on the link",
                           "&Debug|Show the debug window", "T&rend|Plot the chosen signals against time"}));

    const struct {
        const char* caption;
        QWidget* window;
    } rows[] = {{"&Terminal", &terminal()}, {"&Debug", &debug()}, {"T&rend", &trend()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        QAction* item = command(row.caption);
        ASSERT_NE(item, nullptr);
        row.window->close();
        ASSERT_FALSE(row.window->isVisible());
        item->trigger();
        EXPECT_TRUE(row.window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(row.window));

        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        row.window->showMinimized();
        ASSERT_TRUE(wait_for([&] { return row.window->isMinimized(); }));
        item->trigger();
        EXPECT_FALSE(row.window->isMinimized());
        EXPECT_TRUE(row.window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(row.window));
    }
}

// The Window menu's Trend is the Signals menu's: the first time the window goes where the program puts it,
// whole on the screen at the least size its controls take (the offscreen screen has no room beside the main
// window, so it goes to the lower right corner).
TEST_F(Window_menu, trend_opens_where_the_signals_menus_trend_opens_it) {
    start();
    ASSERT_TRUE(show_windows());
    form().Trend1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trend()));
    const QRect from_signals = place_of(trend());
    EXPECT_TRUE(screen().contains(trend().frameGeometry()))
        << from_signals.x() << ", " << from_signals.y() << " " << from_signals.width() << " x "
        << from_signals.height();
    end_program();
    EXPECT_EQ(settings_file().find("trend_win"), std::string::npos) << "the program's own place is not kept";

    start();
    ASSERT_TRUE(show_windows());
    command("T&rend")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trend()));
    EXPECT_EQ(place_of(trend()), from_signals);
}

// Where the technician put each window comes back after a restart, from the settings written while the
// windows are still open (as the system's end writes them) or when a window was closed; a window left
// maximised comes back maximised, over the place it had before.
TEST_F(Window_menu, a_moved_window_comes_back_where_it_was_after_a_restart) {
    start();
    ASSERT_TRUE(show_windows());
    command("T&rend")->trigger();
    const struct {
        const char* section;
        QRect place;
        bool closed;
        bool maximised;
    } rows[] = {
        {"terminal_win", on_screen(40, 50, 520, 330), false, false},
        {"debug_win", on_screen(70, 90, 450, 400), true, false},
        // Wide enough for its controls in Windows' faces too.
        {"trend_win", on_screen(100, 60, 600, 320), false, true},
    };
    for (const auto& row : rows) {
        QWidget& window = kept_in(row.section);
        put(window, row.place);
        ASSERT_TRUE(wait_for([&] { return place_of(window) == row.place; })) << row.section;
        if (row.maximised) {
            window.showMaximized();
            ASSERT_TRUE(wait_for([&] { return window.isMaximized(); })) << row.section;
        }
        if (row.closed)
            window.close();
    }
    windows->remember_places();
    ASSERT_TRUE(globals->service.ini.write_now());
    const std::string written = settings_file();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.section);
        const std::map<std::string, std::string> keys = section_keys(written, row.section);
        EXPECT_EQ(keys.at("left"), std::to_string(row.place.left()));
        EXPECT_EQ(keys.at("top"), std::to_string(row.place.top()));
        EXPECT_EQ(keys.at("width"), std::to_string(row.place.width()));
        EXPECT_EQ(keys.at("height"), std::to_string(row.place.height()));
        EXPECT_EQ(keys.at("maximised"), row.maximised ? "1" : "0");
    }
    EXPECT_TRUE(section_keys(written, "log_win").empty()) << written;
    end_program();

    start(written);
    ASSERT_TRUE(show_windows());
    command("T&rend")->trigger();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.section);
        QWidget& window = kept_in(row.section);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.isMaximized(), row.maximised);
        if (row.maximised) {
            window.showNormal();
            ASSERT_TRUE(wait_for([&] { return !window.isMaximized(); }));
        }
        const QRect place = place_of(window);
        EXPECT_TRUE(wait_for([&] { return place_of(window) == row.place; }))
            << place.x() << ", " << place.y() << " " << place.width() << " x " << place.height();
    }
}

// The described keys place the terminal window as they always did and are never written: a place the
// technician gave the window since, kept in a section of its own, is read after them and wins while it lies
// on a screen.
TEST_F(Window_menu, log_win_keys_are_read_first_and_never_written) {
    const std::string described =
        "[LOG_WIN]\ntop=40\nLEFT=30\nWidth=640\nHeight=480\nInitMax=0\npsat_hex=1\n";
    start(described);
    ASSERT_TRUE(show_windows());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal()));
    EXPECT_EQ(place_of(terminal()), QRect(30, 40, 640, 480));
    EXPECT_TRUE(windows->log_win.psat_hex->isChecked());
    const QRect moved = on_screen(60, 70, 500, 320);
    put(terminal(), moved);
    end_program();
    std::string text = settings_file();
    EXPECT_EQ(section_keys(text, "log_win"), section_keys(described, "log_win")) << text;
    EXPECT_EQ(section_keys(text, "terminal_win").at("left"), std::to_string(moved.left())) << text;

    start();
    ASSERT_TRUE(show_windows());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal()));
    EXPECT_EQ(place_of(terminal()), moved);
    terminal().showMaximized();
    ASSERT_TRUE(wait_for([&] { return terminal().isMaximized(); }));
    end_program();
    text = settings_file();
    EXPECT_EQ(section_keys(text, "log_win"), section_keys(described, "log_win")) << text;
    EXPECT_EQ(section_keys(text, "terminal_win").at("maximised"), "1") << text;

    // Kept on a screen that is no longer there: the described place again.
    start(described + "[terminal_win]\nLeft=5000\nTop=70\nWidth=500\nHeight=320\nMaximised=0\n");
    ASSERT_TRUE(show_windows());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal()));
    EXPECT_EQ(place_of(terminal()), QRect(30, 40, 640, 480));
}

// A kept place where no one could take hold of the window (off every screen, or numbers no window had) is
// not used: the window goes where it goes on a first run, and that run adds no place to the settings.
TEST_F(Window_menu, a_kept_place_off_every_screen_is_not_used) {
    start();
    ASSERT_TRUE(show_windows());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&debug()));
    const QRect terminal_default = place_of(terminal());
    const QRect debug_default = place_of(debug());
    end_program();
    const std::string first_run = settings_file();
    for (const char* section : {"terminal_win", "debug_win", "trend_win"})
        EXPECT_EQ(first_run.find(section), std::string::npos) << section;

    const struct {
        const char* section;
        const char* keys;
    } rows[] = {
        {"terminal_win", "Left=5000\nTop=40\nWidth=500\nHeight=300\n"},
        {"terminal_win", "Left=30\nTop=-5000\nWidth=500\nHeight=300\n"},
        {"terminal_win", "Left=2147483647\nTop=2147483647\n"},
        {"debug_win", "Left=-2147483648\nTop=40\n"},
        {"debug_win", "Left=30\nTop=40\nWidth=2147483647\nHeight=2147483647\n"},
        {"debug_win", "Left=30\nTop=40\nWidth=0\nHeight=300\n"},
    };
    for (const auto& row : rows) {
        const std::string settings = "[" + std::string(row.section) + "]\n" + row.keys;
        SCOPED_TRACE(settings);
        start(settings);
        ASSERT_TRUE(show_windows());
        QWidget& window = kept_in(row.section);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(place_of(window), &window == &terminal() ? terminal_default : debug_default);
        end_program();
    }
}

} // namespace
} // namespace ovex::test
