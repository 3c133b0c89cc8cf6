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
    while ((to_come = wake.bytes_in(unread, false)) == 0) // until the reader waits
        std::this_thread::yield();
    EXPECT_EQ(to_come, 35u);
    unread = 23;
    EXPECT_EQ(wake.bytes_in(unread, false), 12u);
    EXPECT_EQ(wake.wake_ups(), 0u) << "a piece of the answer wakes nobody";
    EXPECT_FALSE(woken);
    unread = 35;
    EXPECT_EQ(wake.bytes_in(unread, false), 0u);
    reader.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(wake.wake_ups(), 1u);
    EXPECT_EQ(wake.bytes_in(40, false), 0u) << "nobody waits any more";
    EXPECT_EQ(wake.wake_ups(), 1u);
}

TEST(Rx_wake, BytesAlreadyThereEndTheWaitAtOnceAndNoneEndItAtTheDeadline) {
    Rx_wake wake;
    wake.turn_on();
    const auto far = Clock::now() + 60s;
    EXPECT_TRUE(wake.wait(23, far, [] { return true; }));
    const auto soon = Clock::now() + 20ms;
    EXPECT_FALSE(wake.wait(23, soon, [] { return false; }));
    EXPECT_GE(Clock::now(), soon);
    EXPECT_EQ(wake.wake_ups(), 0u);
}

// The answer is in, but the port is still handing over the last request: the reader is woken once, when the
// write is done, and a write done before the answer is in wakes nobody.
TEST(Rx_wake, AReaderWaitingForThePortToTakeItsNextBlockIsWokenWhenTheWriteIsDone) {
    const struct {
        const char* what;
        bool answer_first;
    } cases[] = {{"the answer is in before the write is done", true},
                 {"the write is done before the answer is in", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rx_wake wake;
        wake.turn_on();
        std::atomic<std::uint32_t> unread{0};
        std::atomic<bool> write_busy{true};
        std::atomic<bool> woken{false};
        std::thread reader([&] {
            woken = wake.wait(35, Clock::now() + 60s,
                              [&] { return unread.load() >= 35 && write_busy.load() == false; });
        });
        while (wake.bytes_in(0, true) == 0) // until the reader waits
            std::this_thread::yield();
        if (c.answer_first) {
            unread = 35;
            EXPECT_EQ(wake.bytes_in(35, true), 0u) << "the bytes are in";
            EXPECT_EQ(wake.wake_ups(), 0u) << "the write is still under way";
            write_busy = false;
            wake.written(35);
        } else {
            write_busy = false;
            wake.written(0);
            EXPECT_EQ(wake.wake_ups(), 0u) << "no answer yet";
            unread = 35;
            EXPECT_EQ(wake.bytes_in(35, false), 0u);
        }
        reader.join();
        EXPECT_TRUE(woken);
        EXPECT_EQ(wake.wake_ups(), 1u);
    }
}

// The writer tells its bytes while the reader is anywhere in its wait: before it says what it waits for,
// between that and its look, or asleep. No telling is missed: each wait ends long before its deadline.
TEST(Rx_wake, NoAnswerIsMissedWhereverTheReaderIs) {
    constexpr std::uint32_t rounds = 1000;
    Rx_wake wake;
    wake.turn_on();
    std::atomic<std::uint32_t> unread{0};
    std::atomic<std::uint32_t> reader_at{0};
    std::uint32_t missed = 0;
    std::thread reader([&] {
        for (std::uint32_t round = 1; round <= rounds && missed == 0; ++round) {
            reader_at = round;
            const auto began = Clock::now();
            // A telling missed leaves the reader asleep until the bytes are found at its deadline.
            if (!wake.wait(round, began + 2s, [&] { return unread.load() >= round; }) ||
                Clock::now() - began >= 1s)
                missed = round;
        }
        reader_at = rounds + 1;
    });
    for (std::uint32_t round = 1; round <= rounds; ++round) {
        while (reader_at.load() < round)
            std::this_thread::yield();
        if (reader_at.load() > rounds)
            break;
        // Into the reader's wait by a varying amount.
        for (std::uint32_t spin = 0; spin < round % 7; ++spin)
            std::this_thread::yield();
        unread = round;
        wake.bytes_in(round, false);
    }
    reader.join();
    EXPECT_EQ(missed, 0u) << "the round whose telling was missed";
    EXPECT_LE(wake.wake_ups(), rounds);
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
    while (!done) {
        most_to_come = std::max(most_to_come, wake.bytes_in(0, false));
        wake.written(40);
    }
    reader.join();
    EXPECT_EQ(most_to_come, 0u);
    EXPECT_EQ(wake.wake_ups(), 0u);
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
        {"an answer's last 11 bytes, 954 us: one piece", 11, true, 115200, std::nullopt},
        {"12 bytes, 1041 us: they may come in two pieces", 12, true, 115200, 1041us},
        {"an answer's last 23 bytes, 1996 us on the line", 23, true, 115200, 1996us},
        {"a block's 200 bytes", 200, true, 115200, 17361us},
        {"a longest frame's 300 bytes: 26 ms, no more than 20", 300, true, 115200, 20000us},
        {"at 9600 a few bytes are a long wait", 10, true, 9600, 10416us},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rest_after_read(c.to_come, c.drained, c.baud), c.rest);
    }
}

} // namespace
} // namespace ovex
