#include "app/Program_windows.h"

#include "app/Window_memory.h"
#include "app/Window_placement.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

namespace ovex {

namespace {

// Before the window manager has framed a window its frame is not known; this much is allowed for.
const QMargins assumed_frame{8, 32, 8, 8};

QMargins frame_margins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame == client)
        return assumed_frame;
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// A window's frame on the screen: a top-level window's position is its frame's.
QRect framed(const QWidget& window) {
    return {window.pos(), window.size().grownBy(frame_margins(window))};
}

Window_layout main_window_layout(const TSDIAppForm& main) {
    Window_layout layout;
    layout.screen = main.screen()->availableGeometry();
    layout.main = framed(main);
    const int client_top = layout.main.top() + frame_margins(main).top();
    for (const QPushButton* button : main.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&main))
            layout.buttons_bottom = std::max(
                layout.buttons_bottom, client_top + button->mapTo(&main, QPoint(0, button->height())).y());
    }
    return layout;
}

// The least a terminal window is made beside the main window: its check boxes end at 597 pixels, and both
// panes still show lines of frames.
constexpr QSize least_terminal{600, 360};

void put(QWidget& window, const Window_place& place) {
    window.move(place.frame.topLeft());
    window.resize(place.frame.size().shrunkBy(frame_margins(window)));
}

} // namespace

Program_windows::Program_windows(Global_objects& globals, Signal_service& signal_service)
    : SDIAppForm(globals.service, signal_service, globals.box), log_win(globals.service.ini),
      OknoDebug(globals.service), globals_(globals) {
    bind();
}

Program_windows::Program_windows(Global_objects& globals)
    : SDIAppForm(globals.service, globals.box), log_win(globals.service.ini), OknoDebug(globals.service),
      globals_(globals) {
    bind();
}

void Program_windows::bind() {
    SDIAppForm.set_about_box(&AboutBox);
    SDIAppForm.set_logs_folder_command([this] { log_win.open_log_folder(); });
    log_win.set_port_source([this] { return globals_.link.port_name; });
    log_win.set_message_box(&globals_.box);
    globals_.trace.bind(&log_win.frame_trace());
    globals_.notes.bind(&log_win);
    SDIAppForm.set_notes(&globals_.notes);
    globals_.progress.bind(&progress_win);
    SDIAppForm.set_progress_window(&progress_win);
    globals_.counter.bind(&SDIAppForm.frame_counter());
    globals_.box.bind(&recorded_boxes);
    SDIAppForm.set_tick_boxes(&tick_boxes);
    globals_.flash_transfer.set_observer(&SDIAppForm.transfer_observer());
    trend_win = make_trend_view(SDIAppForm.trend_store, globals_.service.ini, globals_.box);
    trend_win->set_port_source([this] { return globals_.link.port_name; });
    trend_win->set_placer([this](QWidget& window, QSize least) { place_trend(window, least); });
    SDIAppForm.set_trend_view(trend_win.get());
    OknoDebug.set_visit(&SDIAppForm.visit());
    compare_read = std::make_unique<Compare_read>(globals_.flash_transfer, globals_.transfer_link,
                                                  globals_.progress, globals_.box, &globals_.notes);
    globals_.transfer.bind(compare_read.get());
    SDIAppForm.visit_commands().set_reader(compare_read.get());
    add_window_commands();
}

void Program_windows::add_window_commands() {
    SDIAppForm.add_window_command(QStringLiteral("&Terminal"),
                                  QStringLiteral("Show the terminal window with the frames on the link"),
                                  [this] { bring_forward(log_win); });
    SDIAppForm.add_window_command(QStringLiteral("&Debug"), QStringLiteral("Show the debug window"),
                                  [this] { bring_forward(OknoDebug); });
    // As the Signals menu's Trend: placed beside the main window the first time.
    SDIAppForm.add_window_command(QStringLiteral("T&rend"),
                                  QStringLiteral("Plot the chosen signals against time"),
                                  [this] { trend_win->show_trend(); });
}

Program_windows::~Program_windows() {
    globals_.transfer.bind(&globals_.flash_transfer);
    OknoDebug.set_visit(nullptr);
    globals_.flash_transfer.set_observer(nullptr);
    globals_.counter.bind(nullptr);
    globals_.box.bind(nullptr);
    globals_.trace.bind(nullptr);
    globals_.notes.bind(nullptr);
    globals_.progress.bind(nullptr);
}

// The main window takes no more than the screen's area has room for: below its designed size its controls
// scroll and the status bar stays in sight.
void Program_windows::fit_main_window() {
    const QMargins margins = frame_margins(SDIAppForm);
    const int scroll_bar =
        SDIAppForm.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SDIAppForm.controls_view);
    const QRect frame = main_window_frame(SDIAppForm.screen()->availableGeometry(), SDIAppForm.sizeHint(),
                                          margins, scroll_bar);
    SDIAppForm.resize(frame.size().shrunkBy(margins));
    SDIAppForm.move(frame.topLeft());
}

void Program_windows::show() {
    fit_main_window();
    SDIAppForm.show();
    Window_layout layout = main_window_layout(SDIAppForm);
    bool over_main = false;
    const struct {
        QWidget* window;
        Window_memory* memory;
        QSize least;
        bool stored;
    } windows[] = {{&log_win, &log_win.place_memory(), least_terminal, log_win.placed_by_settings()},
                   // Its buttons do not move with its size: never made smaller.
                   {&OknoDebug, &OknoDebug.place_memory(), OknoDebug.size(), OknoDebug.placed_by_settings()}};
    for (const auto& [window, memory, least, stored] : windows) {
        if (!stored) {
            const Window_place place =
                place_window(layout, framed(*window).size(), least.grownBy(frame_margins(*window)));
            put(*window, place);
            memory->placed();
            over_main = over_main || !place.beside;
        }
        layout.placed.push_back(framed(*window));
        window->show();
    }
    // A window the screen had no room for beside the main window waits behind it: the signal panels stay in
    // sight, and the window comes forward from the task bar.
    if (over_main) {
        SDIAppForm.raise();
        SDIAppForm.activateWindow();
    }
}

void Program_windows::remember_places() {
    log_win.place_memory().remember();
    OknoDebug.place_memory().remember();
    trend_win->remember_place();
}

// The trend window, shown on the user's command, beside the main window and the windows shown there where the
// screen has room; else in the screen's lower right corner, as small as it may be, where it hides the
// fewest signals.
void Program_windows::place_trend(QWidget& window, QSize least) {
    Window_layout layout = main_window_layout(SDIAppForm);
    for (const QWidget* other : {static_cast<QWidget*>(&log_win), static_cast<QWidget*>(&OknoDebug)}) {
        if (other->isVisible() && !other->frameGeometry().intersects(layout.main))
            layout.placed.push_back(framed(*other));
    }
    const QSize least_frame = least.grownBy(frame_margins(window));
    Window_place place = place_window(layout, framed(window).size(), least_frame);
    if (!place.beside)
        place.frame = QRect(layout.screen.bottomRight() - QPoint(least_frame.width(), least_frame.height()) +
                                QPoint(1, 1),
                            least_frame);
    put(window, place);
}

} // namespace ovex
