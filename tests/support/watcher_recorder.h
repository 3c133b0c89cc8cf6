#pragma once

#include "serial/Rx_ring.h"
#include "serial/Tserial_event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace ovex::test {

// Stands in for the watcher's owner: keeps the bytes and counts the notifications. While hold is set, the
// watcher thread waits inside its next write_done, so the test knows exactly what the thread is doing; held
// for good, it stands for a thread stuck in the system.
struct Watcher_recorder {
    Rx_ring ring;
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<int> writes_done{0};
    std::atomic<int> reads{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};

    static void notify(void* context, Tserial_event& watcher, Notification kind) {
        auto& self = *static_cast<Watcher_recorder*>(context);
        switch (kind) {
        case Notification::started:
            ++self.started;
            break;
        case Notification::stopped:
            ++self.stopped;
            break;
        case Notification::write_done:
            ++self.writes_done;
            if (self.hold.load()) {
                self.held.store(true);
                while (self.hold.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            break;
        case Notification::data_received:
            ++self.reads;
            for (std::uint32_t index = 0; index < watcher.read_count; ++index)
                self.ring.put(watcher.read_buffer[index]);
            watcher.start_next_read(self.ring.free_space());
            break;
        }
    }

    // Every byte the ring holds now, taken out of it.
    std::vector<std::uint8_t> take_all() {
        const std::uint32_t ready = ring.count();
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t offset = 0; offset < ready; ++offset)
            bytes.push_back(ring.peek(offset));
        ring.discard(ready);
        return bytes;
    }
};

} // namespace ovex::test
