/*
 * Brings a termination signal out of the signal handler into the Qt event loop through a pipe. The
 * handler writes a byte, the notifier calls end, and a timer then polls settled until close may be
 * called. The handler reaches the pipe through the global wake_fd, so only one watcher can be
 * served at a time.
 */
#include "app/System_end.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ovex {

namespace {

constexpr std::array<int, 3> ending_signals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe the handler wakes the main thread through; -1 while nobody watches.
volatile std::sig_atomic_t wake_fd = -1;

extern "C" void on_ending_signal(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const int fd = wake_fd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The signal handler does nothing but write a byte; the notifier reads it on the main thread.
class Posix_end final : public System_end {
public:
    explicit Posix_end(Calls calls) : calls_(std::move(calls)) {
        // Non-blocking, so a full pipe cannot hang the handler and the draining loop in woken
        // stops once the pipe is empty. On failure the signals keep their former handling.
        if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            pipe_ = {-1, -1};
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { woken(); });
        // The ticks settle the end; the close follows.
        settling_.setInterval(10);
        QObject::connect(&settling_, &QTimer::timeout, &settling_, [this] {
            // Without a settled call the end counts as settled, and the first tick closes.
            if (calls_.settled && !calls_.settled())
                return;
            // Stopped before close, so that no further tick calls it again.
            settling_.stop();
            if (calls_.close)
                calls_.close();
        });
        // Set before the handlers are installed, so the first signal already finds the pipe.
        wake_fd = pipe_[1];
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < ending_signals.size(); ++i)
            ::sigaction(ending_signals[i], &action, &old_[i]);
    }

    ~Posix_end() override {
        if (pipe_[0] < 0)
            return;
        // The order matters: handlers off, descriptor withdrawn, notifier gone, and only then the
        // pipe closed, so nothing uses a closed descriptor.
        for (std::size_t i = 0; i < ending_signals.size(); ++i)
            ::sigaction(ending_signals[i], &old_[i], nullptr);
        wake_fd = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }

private:
    void woken() {
        std::array<char, 64> bytes{};
        // Signals that came close together leave several bytes; draining them all makes one end
        // call of them.
        while (::read(pipe_[0], bytes.data(), bytes.size()) > 0) {
        }
        if (calls_.end)
            calls_.end();
        settling_.start();
    }

    Calls calls_;
    std::array<int, 2> pipe_{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settling_;
    // Former actions, at the same indexes as ending_signals, for the destructor to put back.
    std::array<struct sigaction, ending_signals.size()> old_{};
};

} // namespace

std::unique_ptr<System_end> System_end::watch(Calls calls) {
    return std::make_unique<Posix_end>(std::move(calls));
}

} // namespace ovex
