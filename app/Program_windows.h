#pragma once

#include "app/Global_objects.h"

#include "app/About.h"
#include "app/Compare_read.h"
#include "app/Qt_message_box.h"
#include "app/Recorded_boxes.h"
#include "app/SDIMAIN.h"
#include "app/Signal_service.h"
#include "app/Tick_boxes.h"
#include "app/Trend_view.h"
#include "app/debug.h"
#include "flash/Tprogress_win.h"
#include "log/Tlog_win.h"

#include <memory>

class QSize;
class QWidget;

namespace ovex {

// The program's windows in their order of creation, bound to the global objects while they live. The main
// window comes first and is the application's main window; the terminal and debug windows are shown with
// it, and the about box and the progress window stay hidden until they are called for. The main window's
// Window menu shows the terminal, debug and trend windows again.
class Program_windows {
public:
    // signal_service serves the live signals in the tick; it must outlive the windows.
    Program_windows(Global_objects& globals, Signal_service& signal_service);
    // The main window serves the live signals itself.
    explicit Program_windows(Global_objects& globals);
    ~Program_windows();
    Program_windows(const Program_windows&) = delete;
    Program_windows& operator=(const Program_windows&) = delete;

    // The windows that are visible from the start.
    void show();
    // Keeps where the user put the terminal, debug and trend windows in the settings now, as closing them
    // and the end do: for a system that may stop the process before the windows end.
    void remember_places();

    Qt_message_box box;
    // What the core and the windows ask for goes through it, so a box asked for in the tick opens after it.
    Tick_boxes tick_boxes{box};
    TSDIAppForm SDIAppForm;
    TAboutBox AboutBox;
    Tlog_win log_win;
    Tprogress_win progress_win;
    TOknoDebug OknoDebug;
    std::unique_ptr<Trend_view> trend_win;
    // Every box asked for is put on the visit's record, then shown after the tick.
    Recorded_boxes recorded_boxes{tick_boxes, SDIAppForm.visit()};
    // The block transfer the tick drives, beside which a compare reads the controller's configuration.
    std::unique_ptr<Compare_read> compare_read;

private:
    void bind();
    void add_window_commands();
    void fit_main_window();
    void place_trend(QWidget& window, QSize least);

    Global_objects& globals_;
};

} // namespace ovex
