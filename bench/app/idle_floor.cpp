// The least a program of the terminal's kind costs at rest here: a main window of the terminal's size and
// a terminal window, shown, and a 10 ms precise timer whose handler does nothing. bench/cpu_use.sh measures
// it under the same virtual display as the terminal and prints it as the floor.
//   idle_floor
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow main_window;
    main_window.setWindowTitle(QStringLiteral("idle floor"));
    main_window.resize(1216, 760);
    main_window.show();
    QPlainTextEdit pane;
    pane.resize(702, 659);
    pane.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    unsigned long ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start();
    return application.exec();
}
