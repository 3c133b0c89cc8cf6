#include "app/System_end.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <QTimer>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace ovex {

namespace {

// Windows may end the process as soon as the session's question has been answered or a console handler has
// returned: the ticks run inside them until the end has settled and the main window has closed, within this
// bound, and what must not be lost is written before the answer.
constexpr auto end_limit = std::chrono::seconds(8);

// Set once main has returned, so a console handler lets the process go only after the settings are written.
HANDLE finished_event = nullptr;
std::atomic<System_end::Calls*> console_calls{nullptr};

void run_end(const System_end::Calls& calls) {
    if (calls.end)
        calls.end();
    const auto deadline = std::chrono::steady_clock::now() + end_limit;
    bool closing = false;
    const auto done = [&] {
        if (!closing && (!calls.settled || calls.settled()) && calls.close) {
            closing = true;
            calls.close();
        }
        return !calls.ended || calls.ended() || std::chrono::steady_clock::now() > deadline;
    };
    QEventLoop loop;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start();
    if (!done())
        loop.exec();
    if (calls.save)
        calls.save();
}

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    System_end::Calls* calls = console_calls.load();
    if (calls == nullptr || QCoreApplication::instance() == nullptr)
        return FALSE;
    // This thread is the system's: the end runs on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [calls] { run_end(*calls); }, Qt::QueuedConnection);
    WaitForSingleObject(finished_event, static_cast<DWORD>(std::chrono::milliseconds(end_limit).count()));
    return TRUE;
}

void finished_at_exit() {
    SetEvent(finished_event);
}

class Win32_end final : public System_end {
public:
    explicit Win32_end(Calls calls) : calls_(std::move(calls)) {
        if (finished_event == nullptr) {
            finished_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            std::atexit(finished_at_exit);
        }
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connection_ = QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                                           [this](QSessionManager&) { run_end(calls_); });
        console_calls.store(&calls_);
        SetConsoleCtrlHandler(on_console_event, TRUE);
    }

    ~Win32_end() override {
        SetConsoleCtrlHandler(on_console_event, FALSE);
        console_calls.store(nullptr);
        QObject::disconnect(connection_);
    }

private:
    Calls calls_;
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<System_end> System_end::watch(Calls calls) {
    return std::make_unique<Win32_end>(std::move(calls));
}

} // namespace ovex
