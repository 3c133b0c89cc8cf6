#include "app/Program_windows.h"

#include "app/Window_placement.h"

#include <QPushButton>
#include <QScreen>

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
    SDIAppForm.set_trend_view(trend_win.get());
    OknoDebug.set_visit(&SDIAppForm.visit());
    compare_read = std::make_unique<Compare_read>(globals_.flash_transfer, globals_.transfer_link,
                                                  globals_.progress, globals_.box, &globals_.notes);
    globals_.transfer.bind(compare_read.get());
    SDIAppForm.visit_commands().set_reader(compare_read.get());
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

void Program_windows::show() {
    SDIAppForm.show();
    Window_layout layout = main_window_layout(SDIAppForm);
    for (QWidget* window : {static_cast<QWidget*>(&log_win), static_cast<QWidget*>(&OknoDebug)}) {
        if (window != &log_win || !log_win.placed_by_settings())
            window->move(place_window(layout, framed(*window).size()));
        layout.placed.push_back(framed(*window));
        window->show();
    }
}

} // namespace ovex
