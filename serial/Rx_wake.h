#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace ovex {

// Wakes a reader that waits for received bytes rather than looking once a service tick: the watcher thread
// tells it how many bytes the ring holds after each read and when a write has been done, and the reader is
// woken once there are as many as it waits for, or the port has taken a block. Off until the reader turns it
// on; the window's reader looks at its tick and never does.
class Rx_wake {
public:
    using Clock = std::chrono::steady_clock;

    // Reader side, once, before it first waits.
    void turn_on() { on_.store(true, std::memory_order_relaxed); }

    // Reader side: waits until ready(), or until the deadline; true when ready. The writer wakes it when the
    // ring holds wanted bytes and when a write is done; ready() is asked only under the lock, so what the
    // writer tells meanwhile is not missed.
    bool wait(std::uint32_t wanted, Clock::time_point deadline, const std::function<bool()>& ready) {
        std::unique_lock lock(mutex_);
        wanted_ = wanted;
        const bool woken = changed_.wait_until(lock, deadline, ready);
        wanted_ = 0;
        return woken;
    }

    // Writer side, after the bytes of a read are in the ring: unread is how many it holds now. Returns how
    // many more the waiting reader waits for; 0 when none waits or it has them.
    std::uint32_t bytes_in(std::uint32_t unread) {
        // Turned on before the reader first waits: a read told of before the writer sees it is one no reader
        // waited for.
        if (!on_.load(std::memory_order_relaxed))
            return 0;
        std::lock_guard lock(mutex_);
        if (wanted_ == 0)
            return 0;
        if (unread < wanted_)
            return wanted_ - unread;
        changed_.notify_one();
        return 0;
    }

    // Writer side, once a write has been done and the port takes the next block.
    void written() {
        if (!on_.load(std::memory_order_relaxed))
            return;
        std::lock_guard lock(mutex_);
        if (wanted_ != 0)
            changed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> on_{false};
    // What the waiting reader waits for; 0 while none waits.
    std::uint32_t wanted_ = 0;
};

// A reader that waits for to_come more bytes still on their way: the line cannot bring them sooner than its
// rate allows, so after a read that drained the device it is left alone until all but the last millisecond
// of them can be there, and most come in one read rather than a wake-up for each piece. For how long, or
// nothing when a rest would save no wake-up; never longer than a longest frame's line time at 115200 baud.
inline std::optional<std::chrono::microseconds> rest_after_read(std::uint32_t to_come, bool drained,
                                                                std::uint32_t baud_rate) {
    constexpr std::uint64_t bits_a_byte = 10;
    constexpr std::chrono::microseconds read_as_they_come{1000};
    constexpr std::chrono::microseconds longest{20000};
    if (to_come == 0 || !drained || baud_rate == 0)
        return std::nullopt;
    const std::chrono::microseconds on_the_way{to_come * bits_a_byte * 1'000'000 / baud_rate};
    if (on_the_way <= 2 * read_as_they_come)
        return std::nullopt;
    return std::min(on_the_way - read_as_they_come, longest);
}

} // namespace ovex
