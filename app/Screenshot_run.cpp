#include "app/Screenshot_run.h"

#include "app/Global_objects.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace ovex {

namespace {

// Enough received frames that the panes show some traffic.
constexpr unsigned long wanted_frames = 4;
constexpr int look_every_ms = 100;

} // namespace

// The time limit counts from construction, and looks need a running event loop. The windows in
// shots are plain pointers and must live until finish has run.
Screenshot_run::Screenshot_run(const Global_objects& globals, QString folder, std::vector<Shot> shots,
                               QWidget& main_window, std::chrono::milliseconds limit)
    : globals_(globals), folder_(std::move(folder)), shots_(std::move(shots)), main_window_(main_window),
      deadline_(std::chrono::steady_clock::now() + limit) {
    connect(&timer_, &QTimer::timeout, this, &Screenshot_run::look);
    timer_.start(look_every_ms);
}

QString Screenshot_run::folder_from_environment() {
    return qEnvironmentVariable("OVEX_SCREENSHOT_DIR");
}

std::chrono::milliseconds Screenshot_run::limit_from_environment() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("OVEX_SCREENSHOT_SECONDS", &ok);
    // Zero and negative values also fall back to 30, which converts to 30000 milliseconds.
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 30);
}

std::chrono::milliseconds Screenshot_run::trend_time_from_environment() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("OVEX_TREND_SECONDS", &ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 20);
}

bool Screenshot_run::link_up() const {
    return globals_.link.link_state == link_open && !globals_.link.echo().empty() &&
           globals_.trace.received() >= wanted_frames;
}

void Screenshot_run::look() {
    if (done_)
        return;
    if ((!link_needed_ || link_up()) && ready_())
        finish(true);
    else if (std::chrono::steady_clock::now() >= deadline_)
        finish(false);
}

void Screenshot_run::finish(bool connected) {
    done_ = true;
    timer_.stop();
    exit_code_ = connected ? 0 : 1;
    if (!connected)
        std::fprintf(stderr, "ovex-terminal: the link did not come up in time\n");
    QDir().mkpath(folder_);
    for (const auto& [name, window] : shots_)
        save(window->grab(), name);
    // The whole screen too, where the system lets a program see it: where each window lies beside the
    // others.
    if (QScreen* screen = main_window_.screen()) {
        const QPixmap whole = screen->grabWindow(0);
        if (!whole.isNull())
            save(whole, QStringLiteral("screen"));
    }
    if (finishing_ && !finishing_())
        exit_code_ = 1;
    std::fflush(stdout);
    main_window_.close();
}

void Screenshot_run::save(const QPixmap& picture, const QString& name) {
    const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
    if (picture.save(file)) {
        std::printf("screenshot %s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "ovex-terminal: cannot write %s\n", qPrintable(file));
        exit_code_ = 1;
    }
}

} // namespace ovex

#include "moc_Screenshot_run.cpp"
