// ovex-terminal: the service terminal for the heating controller.
#include "app/Global_objects.h"
#include "app/Locale_binding.h"
#include "app/Program_windows.h"
#include "app/Screenshot_run.h"
#include "app/Settings_failure_box.h"

#include <QApplication>
#include <QLocale>

#include <memory>

int main(int argc, char** argv) {
    // The global objects exist before the application and end after it; the service object, last built,
    // ends first and writes the settings file.
    ovex::Global_objects globals;
    globals.service.ini.on_write_failure(&ovex::show_settings_write_failure);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OVEX terminal"));
    ovex::bind_decimal_separator(QLocale());

    ovex::Program_windows windows(globals);
    QObject::connect(&windows.SDIAppForm, &ovex::TSDIAppForm::closed, &application, &QCoreApplication::quit);
    windows.show();

    std::unique_ptr<ovex::Screenshot_run> screenshots;
    if (const QString folder = ovex::Screenshot_run::folder_from_environment(); !folder.isEmpty()) {
        screenshots = std::make_unique<ovex::Screenshot_run>(
            globals, folder,
            std::vector<ovex::Screenshot_run::Shot>{{QStringLiteral("main"), &windows.SDIAppForm},
                                                    {QStringLiteral("terminal"), &windows.log_win}},
            windows.SDIAppForm, ovex::Screenshot_run::limit_from_environment());
        screenshots->set_ready([&windows] { return windows.SDIAppForm.signal_display.has_both_blocks(); });
    }
    const int result = application.exec();
    return screenshots ? screenshots->exit_code() : result;
}
