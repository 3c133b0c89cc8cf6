#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ovex {

// Received bytes on their way from the port watcher thread (the only writer) to the main thread (the only
// reader). No lock: each index is stored by one thread only, with release, and loaded with acquire by the
// other, so a byte is always in place before the reader can see it.
class Rx_ring {
public:
    static constexpr std::uint32_t size = 1024;

    // Writer side. A full ring (1023 unread bytes) drops the new byte rather than wrap over unread ones;
    // returns false then.
    bool put(std::uint8_t byte) {
        const std::uint32_t write = write_index_.load(std::memory_order_relaxed);
        const std::uint32_t next = (write + 1) % size;
        if (next == read_index_.load(std::memory_order_acquire))
            return false;
        data_[write] = byte;
        write_index_.store(next, std::memory_order_release);
        return true;
    }

    // Writer side: how many bytes put() would take now; the reader can only make it grow meanwhile.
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
        const std::uint32_t write = write_index_.load(std::memory_order_acquire);
        const std::uint32_t read = read_index_.load(std::memory_order_relaxed);
        return (write + size - read) % size;
    }

    // Only while neither thread uses the ring.
    void clear() {
        write_index_.store(0, std::memory_order_relaxed);
        read_index_.store(0, std::memory_order_relaxed);
    }

    std::uint32_t write_index() const { return write_index_.load(std::memory_order_acquire); }
    std::uint32_t read_index() const { return read_index_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> write_index_{0};
    std::atomic<std::uint32_t> read_index_{0};
    std::array<std::uint8_t, size> data_{};
};

} // namespace ovex
