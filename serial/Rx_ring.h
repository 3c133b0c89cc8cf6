#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ovex {

// Received bytes on their way from the port watcher thread (the only writer) to the main thread (the only
// reader). No lock: each index is stored by one thread only, with release, and loaded with acquire by the
// other, so a byte is always in place before the reader can see it.
//
// Each count() is a look of the reader's; the reader looks once a service tick, and the writer, which may
// hold bytes back for a moment to take them together, uses the rhythm of the looks to have what has come in
// the ring before the next one (next_look).
class Rx_ring {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint32_t size = 1024;
    // The longest frame the link takes.
    static constexpr std::uint32_t longest_frame = 300;
    // Room a full ring waits for before it takes bytes again. Until then the reader always has a longest
    // frame's worth of unread bytes or more, so a frame it waits for is whole in the ring; the piece that
    // then comes, most of the ring, holds whole frames, few of them cut where the pieces meet.
    static constexpr std::uint32_t refill_room = size - longest_frame;

    // Writer side. A full ring (1023 unread bytes) drops the new byte rather than wrap over unread ones;
    // returns false then. Once full, it goes on dropping until it has room for refill_room bytes again:
    // what it then takes is one unbroken piece of the line, long enough to hold a whole frame. Taking a byte
    // each time the reader frees one would fill it with pieces too short to hold any frame, for as long as
    // the line keeps sending faster than the reader takes.
    bool put(std::uint8_t byte) {
        const std::uint32_t write = write_index_.load(std::memory_order_relaxed);
        const std::uint32_t read = read_index_.load(std::memory_order_acquire);
        if (refilling_) {
            if ((read + size - write - 1) % size < refill_room)
                return false;
            refilling_ = false;
        }
        const std::uint32_t next = (write + 1) % size;
        if (next == read) {
            refilling_ = true;
            return false;
        }
        data_[write] = byte;
        write_index_.store(next, std::memory_order_release);
        return true;
    }

    // Writer side: the room in the ring; the reader can only make it grow meanwhile.
    std::uint32_t free_space() const {
        const std::uint32_t write = write_index_.load(std::memory_order_relaxed);
        const std::uint32_t read = read_index_.load(std::memory_order_acquire);
        return (read + size - write - 1) % size;
    }

    // Reader side. Callers stay within the unread bytes: offset below count(), n at most count().
    std::uint8_t peek(std::uint32_t offset) const {
        // The acquire load in count(), which told the caller the byte is there, makes it visible.
        const std::uint32_t read = read_index_.load(std::memory_order_relaxed);
        return data_[(read + offset) % size];
    }

    void discard(std::uint32_t n) {
        const std::uint32_t read = read_index_.load(std::memory_order_relaxed);
        read_index_.store((read + n) % size, std::memory_order_release);
    }

    std::uint32_t count() const {
        note_look();
        const std::uint32_t write = write_index_.load(std::memory_order_acquire);
        const std::uint32_t read = read_index_.load(std::memory_order_relaxed);
        return (write + size - read) % size;
    }

    // Only while neither thread uses the ring.
    void clear() {
        write_index_.store(0, std::memory_order_relaxed);
        read_index_.store(0, std::memory_order_relaxed);
        refilling_ = false;
    }

    std::uint32_t write_index() const { return write_index_.load(std::memory_order_acquire); }
    std::uint32_t read_index() const { return read_index_.load(std::memory_order_acquire); }

    // Writer side: `lead` before the reader's next look after now, while the reader looks at a steady rhythm
    // (one look every 1 to 100 ms, the last one at most four of them ago); nothing otherwise.
    std::optional<Clock::time_point> next_look(Clock::time_point now, Clock::duration lead) const {
        const std::int64_t period = look_period_.load(std::memory_order_relaxed);
        const std::int64_t last = last_look_.load(std::memory_order_relaxed);
        const std::int64_t at = ticks(now);
        if (!steady(period) || at - last > 4 * period)
            return std::nullopt;
        std::int64_t next = last + period;
        while (next - lead.count() <= at)
            next += period;
        return Clock::time_point(Clock::duration(next - lead.count()));
    }

private:
    static std::int64_t ticks(Clock::time_point t) { return t.time_since_epoch().count(); }
    static std::int64_t ticks(Clock::duration d) { return d.count(); }

    // The period follows the intervals between looks smoothly, so one late look does not move it much; a
    // look within a millisecond of the last one belongs to the same (another count in the same tick).
    void note_look() const {
        const std::int64_t now = ticks(Clock::now());
        const std::int64_t interval = now - last_look_.load(std::memory_order_relaxed);
        if (interval < ticks(min_period))
            return;
        last_look_.store(now, std::memory_order_relaxed);
        const std::int64_t period = look_period_.load(std::memory_order_relaxed);
        look_period_.store(steady(period) && steady(interval) ? (3 * period + interval) / 4 : interval,
                           std::memory_order_relaxed);
    }
    static bool steady(std::int64_t period) {
        return period >= ticks(min_period) && period <= ticks(max_period);
    }

    static constexpr std::chrono::milliseconds min_period{1};
    static constexpr std::chrono::milliseconds max_period{100};

    std::atomic<std::uint32_t> write_index_{0};
    std::atomic<std::uint32_t> read_index_{0};
    std::array<std::uint8_t, size> data_{};
    // The writer's own: the ring has been full and has not yet had refill_room free since.
    bool refilling_ = false;
    // Written by the reader only; the writer takes them as hints.
    mutable std::atomic<std::int64_t> last_look_{0};
    mutable std::atomic<std::int64_t> look_period_{0};
};

} // namespace ovex
