#include "app/Program_windows.h"

namespace ovex {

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
    globals_.progress.bind(&progress_win);
    globals_.counter.bind(&SDIAppForm.frame_counter());
    globals_.box.bind(&tick_boxes);
    SDIAppForm.set_tick_boxes(&tick_boxes);
    globals_.flash_transfer.set_observer(&SDIAppForm.transfer_observer());
    trend_win = make_trend_view(SDIAppForm.trend_store, globals_.service.ini, globals_.box);
    SDIAppForm.set_trend_view(trend_win.get());
}

Program_windows::~Program_windows() {
    globals_.flash_transfer.set_observer(nullptr);
    globals_.counter.bind(nullptr);
    globals_.box.bind(nullptr);
    globals_.trace.bind(nullptr);
    globals_.progress.bind(nullptr);
}

void Program_windows::show() {
    SDIAppForm.show();
    log_win.show();
    OknoDebug.show();
}

} // namespace ovex
