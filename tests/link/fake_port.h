#pragma once

#include "link/Frame_port.h"
#include "serial/Rx_ring.h"

#include <cstdint>
#include <vector>

namespace ovex::test {

// A serial port made of the real receive ring, fed by hand. Every read outside the unread bytes is counted,
// so that a test or the fuzzer can insist there are none.
class Fake_port final : public Frame_port {
public:
    // Stops at the first byte that finds the ring full; gives how many went in.
    std::size_t feed(const std::uint8_t* bytes, std::size_t count) {
        std::size_t taken = 0;
        while (taken < count && ring.put(bytes[taken]))
            ++taken;
        return taken;
    }
    std::size_t feed(const std::vector<std::uint8_t>& bytes) { return feed(bytes.data(), bytes.size()); }

    void write_bytes(const std::uint8_t* bytes, std::uint32_t count) override {
        writes.emplace_back(bytes, bytes + count);
    }
    std::uint32_t rx_count() const override { return ring.count(); }
    std::uint8_t rx_peek(std::uint32_t offset) const override {
        if (offset >= ring.count())
            ++stray_reads;
        return ring.peek(offset);
    }
    void rx_discard(std::uint32_t count) override {
        if (count > ring.count()) {
            ++stray_reads;
            return;
        }
        ring.discard(count);
        discarded += count;
    }

    Rx_ring ring;
    std::vector<std::vector<std::uint8_t>> writes;
    // Bytes removed since the start: the stream position of the read position.
    std::uint64_t discarded = 0;
    mutable std::uint32_t stray_reads = 0;
};

} // namespace ovex::test
