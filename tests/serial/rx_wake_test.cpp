// The wake-up of a reader that waits for received bytes, and how long the device is left alone for them.
#include "serial/Rx_wake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace ovex {
namespace {

using namespace std::chrono_literals;
using Clock = Rx_wake::Clock;

TEST(Rx_wake, AWaitingReaderIsWokenOnceTheBytesItWaitsForAreIn) {
    Rx_wake wake;
    wake.turn_on();
    std::atomic<std::uint32_t> unread{0};
    std::atomic<bool> woken{false};
    std::thread reader(
        [&] { woken = wake.wait(35, Clock::now() + 60s, [&] { return unread.load() >= 35; }); });
    // The writer puts bytes in and tells how many the ring holds; it learns how many are still to come.
    std::uint32_t to_come = 0;
    while ((to_come = wake.bytes_in(unread)) == 0) // until the reader waits
        std::this_thread::yield();
    EXPECT_EQ(to_come, 35u);
    unread = 23;
    EXPECT_EQ(wake.bytes_in(unread), 12u);
    EXPECT_FALSE(woken);
    unread = 35;
    EXPECT_EQ(wake.bytes_in(unread), 0u);
    reader.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(wake.bytes_in(40), 0u) << "nobody waits any more";
}

TEST(Rx_wake, BytesAlreadyThereEndTheWaitAtOnceAndNoneEndItAtTheDeadline) {
    Rx_wake wake;
    wake.turn_on();
    const auto far = Clock::now() + 60s;
    EXPECT_TRUE(wake.wait(23, far, [] { return true; }));
    const auto soon = Clock::now() + 20ms;
    EXPECT_FALSE(wake.wait(23, soon, [] { return false; }));
    EXPECT_GE(Clock::now(), soon);
}

// The answer is in, but the port is still handing over the last request: the reader waits for the write.
TEST(Rx_wake, AReaderWaitingForThePortToTakeItsNextBlockIsWokenWhenTheWriteIsDone) {
    Rx_wake wake;
    wake.turn_on();
    std::atomic<bool> write_busy{true};
    std::atomic<bool> woken{false};
    std::thread reader(
        [&] { woken = wake.wait(35, Clock::now() + 60s, [&] { return write_busy.load() == false; }); });
    while (wake.bytes_in(0) == 0) // until the reader waits
        std::this_thread::yield();
    EXPECT_EQ(wake.bytes_in(35), 0u) << "the bytes are in";
    EXPECT_FALSE(woken) << "the write is still under way";
    write_busy = false;
    wake.written();
    reader.join();
    EXPECT_TRUE(woken);
}

// The window's reader looks at its tick: its watcher is told of nobody and rests for nobody.
TEST(Rx_wake, TurnedOffItTellsTheWriterOfNoReader) {
    Rx_wake wake;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        EXPECT_FALSE(wake.wait(35, Clock::now() + 50ms, [] { return false; }));
        done = true;
    });
    std::uint32_t most_to_come = 0;
    while (!done)
        most_to_come = std::max(most_to_come, wake.bytes_in(0));
    reader.join();
    EXPECT_EQ(most_to_come, 0u);
}

TEST(Rx_wake, TheDeviceIsLeftAloneOnlyForBytesThatCannotHaveComeYet) {
    const struct {
        const char* what;
        std::uint32_t to_come;
        bool drained;
        std::uint32_t baud;
        std::optional<std::chrono::microseconds> rest;
    } cases[] = {
        {"nobody waits", 0, true, 115200, std::nullopt},
        {"the read filled what it asked: more may be there", 268, false, 115200, std::nullopt},
        {"no line rate known", 268, true, 0, std::nullopt},
        {"an answer's last 12 bytes come as they come", 12, true, 115200, std::nullopt},
        {"23 bytes, 1996 us on the line", 23, true, 115200, std::nullopt},
        {"24 bytes, 2083 us on the line", 24, true, 115200, 1083us},
        {"a block's 200 bytes", 200, true, 115200, 17361us - 1000us},
        {"a longest frame's 300 bytes: 26 ms, no more than 20", 300, true, 115200, 20000us},
        {"at 9600 a few bytes are a long wait", 10, true, 9600, 9416us},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rest_after_read(c.to_come, c.drained, c.baud), c.rest);
    }
}

} // namespace
} // namespace ovex
