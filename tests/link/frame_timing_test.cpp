// The receive buffer as the service tick sees it, ticked every 10 ms by the clock: a test of timing, run
// alone so that other tests do not take the machine from the port's watcher.
#include "tests/link/codec_on_pty.h"
#include "tests/link/frames.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace ovex {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::CodecOnPty;
using test::make_frame;

// A line that hands its bytes over one at a time makes the watcher gather them a couple of milliseconds at a
// time; what it has gathered must still be in the receive buffer when the next service tick looks. Ticks
// come every 10 ms as the program's do. In each round the controller sends a P_PING_A one byte a write
// within one tick period, its first byte at another moment each round and its last a little over a
// millisecond before the next tick, which must find the whole frame; the tick after it takes it.
TEST_F(CodecOnPty, AFrameSentByteByByteIsFoundByTheNextTick) {
    using Clock = std::chrono::steady_clock;
    constexpr auto tick_period = 10ms;
    const Bytes frame = make_frame(2);
    Clock::time_point next = Clock::now();
    const auto tick = [&] {
        std::this_thread::sleep_until(next);
        next += tick_period;
        return link_.receive_step();
    };
    for (int i = 0; i < 5; ++i)
        tick();

    int counted = 0;
    std::vector<int> missed;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const Clock::time_point tick_k = next;
        ASSERT_FALSE(tick());
        const Clock::time_point tick_after = tick_k + tick_period;
        const Clock::time_point first = tick_k + 300us + round * 200us;
        const Clock::time_point last = tick_after - 1200us;
        Clock::time_point last_written;
        std::thread peer([&] {
            for (std::size_t i = 0; i < frame.size(); ++i) {
                std::this_thread::sleep_until(first + (last - first) * static_cast<long>(i) /
                                                          static_cast<long>(frame.size() - 1));
                pty_.peer_write({frame[i]});
            }
            last_written = Clock::now();
        });
        peer.join();
        // A peer held up by a busy machine says nothing about the watcher.
        const bool in_time = tick_after - last_written >= 900us;
        const bool ready_early = tick();
        const std::uint8_t state = link_.rx_state;
        const bool ready = ready_early || tick();
        if (in_time) {
            ++counted;
            if (state != rx_length_known || !ready)
                missed.push_back(round);
        }
        for (int k = 0; k < 3 && link_.rx_state != rx_ready; ++k)
            tick();
        ASSERT_EQ(link_.read_frame(Bytes(300).data()), frame.size());
        link_.frame_done();
    }
    EXPECT_GE(counted, 3) << "the machine was too busy to send the frames in time";
    // A watcher that holds bytes back past the tick misses several rounds in ten; a loaded machine's
    // scheduler may keep the watcher waiting in one.
    EXPECT_LE(missed.size(), 1u) << "rounds whose frame the next tick did not find: "
                                 << testing::PrintToString(missed);
}

} // namespace
} // namespace ovex
