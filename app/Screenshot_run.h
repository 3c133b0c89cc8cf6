#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class QPixmap;
class QWidget;

namespace ovex {

class Global_objects;

// A demonstration run without anyone at the screen: once the link is open, the controller has answered and
// frames are traced, or when the time is up, the windows are saved as PNG files and the main window is
// closed. The exit code tells whether the link came up.
class Screenshot_run final : public QObject {
    Q_OBJECT

public:
    using Shot = std::pair<QString, QWidget*>; // file name without ".png", window

    Screenshot_run(const Global_objects& globals, QString folder, std::vector<Shot> shots,
                   QWidget& main_window, std::chrono::milliseconds limit);

    // The folder from OVEX_SCREENSHOT_DIR; empty when not set.
    static QString folder_from_environment();
    // OVEX_SCREENSHOT_SECONDS, 30 when not set or not a number.
    static std::chrono::milliseconds limit_from_environment();
    // OVEX_TREND_SECONDS, how long the trend window plots before its picture; 20 when not set or not a
    // number.
    static std::chrono::milliseconds trend_time_from_environment();

    bool link_up() const;
    // A further condition for the pictures, such as the windows showing the controller's values.
    void set_ready(std::function<bool()> ready) { ready_ = std::move(ready); }
    // The pictures wait for the link unless told otherwise, as for a controller that has gone away.
    void set_link_needed(bool needed) { link_needed_ = needed; }
    // Run once the pictures are saved, before the main window closes: the run's service report.
    void set_finishing(std::function<bool()> finishing) { finishing_ = std::move(finishing); }
    int exit_code() const { return exit_code_; }

private:
    void look();
    void finish(bool connected);
    void save(const QPixmap& picture, const QString& name);

    const Global_objects& globals_;
    QString folder_;
    std::vector<Shot> shots_;
    QWidget& main_window_;
    QTimer timer_;
    std::chrono::steady_clock::time_point deadline_;
    int exit_code_ = 1;
    bool done_ = false;
    bool link_needed_ = true;
    std::function<bool()> ready_ = [] { return true; };
    std::function<bool()> finishing_;
};

} // namespace ovex
