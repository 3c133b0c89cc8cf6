#pragma once

#include "serial/Word_wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace ovex {

// Wakes a reader that waits for received bytes rather than looking once a service tick: the watcher thread
// tells it how many bytes the ring holds after each read and when a write has been done, and the reader is
// woken once there are as many as it waits for and the port takes its next block: once an answer, not once
// a piece of it or once the request has been handed over. Off until the reader turns it on; the window's
// reader looks at its tick and never does.
//
// A wait that ends at its deadline costs one system call and a wake-up one more: the reader sleeps on a
// word that the writer changes to wake it, not on a condition variable, whose mutex is taken again after
// every wait.
class Rx_wake {
public:
    using Clock = std::chrono::steady_clock;

    // Reader side, once, before it first waits.
    void turn_on() { on_.store(true, std::memory_order_relaxed); }

    // Reader side: waits until ready(), or until the deadline; true when ready. ready() is asked after the
    // reader has said what it waits for, and the writer looks at that after telling its bytes or its write,
    // so one of the two sees the other: what the writer tells meanwhile is not missed.
    bool wait(std::uint32_t wanted, Clock::time_point deadline, const std::function<bool()>& ready) {
        for (;;) {
            const std::uint32_t round = wake_ups_.load();
            // Read-modify-writes on both sides: one of the two comes first in wanted_'s order, and the
            // later one sees what was done before the earlier one.
            wanted_.exchange(wanted);
            if (ready()) {
                wanted_.store(0);
                return true;
            }
            if (Clock::now() >= deadline) {
                wanted_.store(0);
                return false;
            }
            wait_on_word(wake_ups_, round, deadline);
        }
    }

    // Writer side, after the bytes of a read are in the ring: unread is how many it holds now, and
    // port_busy whether a block is still being written. Returns how many more the waiting reader waits
    // for; 0 when none waits or it has them. With the port busy the reader is woken when the write is done.
    std::uint32_t bytes_in(std::uint32_t unread, bool port_busy) {
        const std::uint32_t wanted = waiting_for();
        if (wanted == 0)
            return 0;
        if (unread < wanted)
            return wanted - unread;
        if (!port_busy)
            wake(wanted);
        return 0;
    }

    // Writer side, once a write has been done and the port takes the next block: unread as for bytes_in.
    void written(std::uint32_t unread) {
        const std::uint32_t wanted = waiting_for();
        if (wanted != 0 && unread >= wanted)
            wake(wanted);
    }

    // How many times a reader has been woken; for tests and benches.
    std::uint32_t wake_ups() const { return wake_ups_.load(std::memory_order_relaxed); }

private:
    std::uint32_t waiting_for() {
        // Turned on before the reader first waits: a read told of before the writer sees it is one no reader
        // waited for.
        if (!on_.load(std::memory_order_relaxed))
            return 0;
        return wanted_.fetch_add(0);
    }

    // Once a wait: the reader says again what it waits for if it finds it is not ready after all.
    void wake(std::uint32_t wanted) {
        if (!wanted_.compare_exchange_strong(wanted, 0))
            return;
        wake_ups_.fetch_add(1);
        wake_on_word(wake_ups_);
    }

    std::atomic<bool> on_{false};
    // What the waiting reader waits for; 0 while none waits.
    std::atomic<std::uint32_t> wanted_{0};
    // The word the reader sleeps on: changed for each wake-up, so one that comes before the reader sleeps
    // ends its sleep at once.
    std::atomic<std::uint32_t> wake_ups_{0};
};

// A reader that waits for to_come more bytes still on their way: the line cannot bring them sooner than its
// rate allows, so after a read that drained the device it is left alone until all of them can be there, and
// they come in one read rather than a wake-up for each piece. The rest ends no later than a wake-up for the
// last piece would: the first piece's own wake-up came after it had arrived. For how long, or nothing when
// a rest would save no wake-up (the bytes of one piece); never longer than a longest frame's line time at
// 115200 baud.
inline std::optional<std::chrono::microseconds> rest_after_read(std::uint32_t to_come, bool drained,
                                                                std::uint32_t baud_rate) {
    constexpr std::uint64_t bits_a_byte = 10;
    constexpr std::chrono::microseconds one_piece{1000};
    constexpr std::chrono::microseconds longest{20000};
    if (to_come == 0 || !drained || baud_rate == 0)
        return std::nullopt;
    const std::chrono::microseconds on_the_way{to_come * bits_a_byte * 1'000'000 / baud_rate};
    if (on_the_way <= one_piece)
        return std::nullopt;
    return std::min(on_the_way, longest);
}

} // namespace ovex
