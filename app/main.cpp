// ovex-terminal: the service terminal for the heating controller.
#include "app/Global_objects.h"
#include "app/Locale_binding.h"
#include "app/Paint_threads.h"
#include "app/Program_fonts.h"
#include "app/Program_icon.h"
#include "app/Program_windows.h"
#include "app/Qt_message_box.h"
#include "app/Screenshot_run.h"
#include "app/Settings_failure_box.h"
#include "app/System_end.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OVEX terminal"));
    ovex::paint_on_the_main_thread();
    // The global objects are built before the windows and end after them; the service object, last built,
    // ends first and writes the settings file. They end before the application, so a failed write is told
    // in a box of its own.
    ovex::Qt_message_box exit_box;
    ovex::Global_objects globals;
    ovex::tell_settings_failures(globals.service.ini, exit_box);

    ovex::set_program_icon();
    // Ties the windows to the installed desktop entry, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("ovex-terminal"));
    ovex::bind_decimal_separator(QLocale());
    ovex::load_program_fonts();

    ovex::Program_windows windows(globals);
    QObject::connect(&windows.SDIAppForm, &ovex::TSDIAppForm::closed, &application, &QCoreApplication::quit);
    windows.show();
    // Asked to end by the system, the program ends as a close ends it, and the settings and the log are
    // written as at every end.
    ovex::TSDIAppForm& main_window = windows.SDIAppForm;
    ovex::System_end::Calls ending;
    ending.end = [&main_window] { main_window.end_by_system(); };
    ending.settled = [&main_window] { return main_window.end_settled(); };
    ending.close = [&main_window] { main_window.close(); };
    ending.ended = [&main_window] { return main_window.ended(); };
    ending.save = [&globals, &windows] {
        windows.log_win.flush_log_file();
        windows.remember_places();
        globals.service.ini.write_now();
    };
    const std::unique_ptr<ovex::System_end> system_end = ovex::System_end::watch(std::move(ending));

    std::unique_ptr<ovex::Screenshot_run> screenshots;
    const QString folder = ovex::Screenshot_run::folder_from_environment();
    if (!folder.isEmpty() && qEnvironmentVariableIsSet("OVEX_SCREENSHOT_STALE")) {
        // After the controller's line has gone: the old values marked as old, and why the port stays shut.
        screenshots = std::make_unique<ovex::Screenshot_run>(
            globals, folder,
            std::vector<ovex::Screenshot_run::Shot>{{QStringLiteral("stale"), &windows.SDIAppForm},
                                                    {QStringLiteral("stale-terminal"), &windows.log_win}},
            windows.SDIAppForm, ovex::Screenshot_run::limit_from_environment());
        screenshots->set_link_needed(false);
        screenshots->set_ready([&windows] {
            return windows.SDIAppForm.stale_bar->isVisible() && windows.SDIAppForm.port_message->isVisible();
        });
    } else if (!folder.isEmpty()) {
        std::vector<ovex::Screenshot_run::Shot> shots{{QStringLiteral("main"), &windows.SDIAppForm},
                                                      {QStringLiteral("terminal"), &windows.log_win}};
        // A demonstration of the trend: the signals named in OVEX_TREND_SIGNALS plotted for
        // OVEX_TREND_SECONDS before the pictures are taken.
        const QString trend_signals = qEnvironmentVariable("OVEX_TREND_SIGNALS");
        const bool trend_shot = windows.trend_win != nullptr && !trend_signals.isEmpty();
        if (trend_shot) {
            windows.SDIAppForm.trend_store.choose_from_text(trend_signals.toStdString());
            windows.trend_win->show_chosen();
            windows.trend_win->show_trend();
            shots.emplace_back(QStringLiteral("trend"), windows.trend_win->widget());
        }
        const auto trend_time =
            trend_shot ? ovex::Screenshot_run::trend_time_from_environment() : std::chrono::milliseconds(0);
        screenshots = std::make_unique<ovex::Screenshot_run>(
            globals, folder, std::move(shots), windows.SDIAppForm,
            ovex::Screenshot_run::limit_from_environment() + trend_time);
        // The run's service report beside the pictures, for those who cannot watch the screen.
        screenshots->set_finishing([&windows, folder] {
            const QString report = QDir(folder).filePath(QStringLiteral("report.pdf"));
            const std::string error = windows.SDIAppForm.visit().write_report(report, {}, {});
            if (!error.empty()) {
                std::fprintf(stderr, "ovex-terminal: %s\n", error.c_str());
                return false;
            }
            std::printf("report %s\n", qPrintable(report));
            return true;
        });
        const auto started = std::chrono::steady_clock::now();
        screenshots->set_ready([&windows, started, trend_time] {
            return windows.SDIAppForm.signal_display.has_both_blocks() &&
                   std::chrono::steady_clock::now() - started >= trend_time;
        });
    }
    const int result = application.exec();
    return screenshots ? screenshots->exit_code() : result;
}
