#include "serial/Rx_ring.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace ovex {
namespace {

// Both indices moved to start through the ring's own operations.
void move_to(Rx_ring& ring, std::uint32_t start) {
    // start can be at most 1023, since the bytes are put before any is discarded and the ring
    // takes no more than that.
    for (std::uint32_t index = 0; index < start; ++index)
        ASSERT_TRUE(ring.put(0));
    ring.discard(start);
}

struct Ring_case {
    const char* name;
    std::uint32_t start;
    std::uint32_t puts; // bytes 0, 1, 2 ... offered
    std::uint32_t discards;
    std::uint32_t accepted;
    std::uint32_t count;
    std::uint32_t read_index;
    std::uint32_t write_index;
    std::uint32_t peek_offset; // checked when count is not 0
};

void PrintTo(const Ring_case& c, std::ostream* out) {
    *out << c.name;
}

class RxRingArithmetic : public testing::TestWithParam<Ring_case> {};

TEST_P(RxRingArithmetic, IndicesCountAndPeek) {
    const Ring_case& c = GetParam();
    Rx_ring ring;
    move_to(ring, c.start);

    std::uint32_t accepted = 0;
    for (std::uint32_t index = 0; index < c.puts; ++index)
        accepted += ring.put(static_cast<std::uint8_t>(index)) ? 1 : 0;
    ring.discard(c.discards);

    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(ring.count(), c.count);
    EXPECT_EQ(ring.read_index(), c.read_index);
    EXPECT_EQ(ring.write_index(), c.write_index);
    if (c.count > 0) {
        // The bytes offered count up from 0, so after n discards the oldest unread byte is n, and
        // the one at an offset is n + offset, cut to 8 bits.
        EXPECT_EQ(ring.peek(c.peek_offset), static_cast<std::uint8_t>(c.discards + c.peek_offset));
    }
}

// Indices wrap at 1024. In discard_3_from_1022 the write index is 1022 + 5 - 1024 = 3, the read
// index 1022 + 3 - 1024 = 1, and 2 bytes are left. In full_across_the_wrap 1023 of 1025 bytes fit,
// and the write index stops at 500 + 1023 - 1024 = 499, one slot behind the read index.
INSTANTIATE_TEST_SUITE_P(
    Table, RxRingArithmetic,
    testing::Values(Ring_case{"empty", 0, 0, 0, 0, 0, 0, 0, 0},
                    Ring_case{"read_1020_write_4", 1020, 8, 0, 8, 8, 1020, 4, 5},
                    Ring_case{"discard_3_from_1022", 1022, 5, 3, 5, 2, 1, 3, 0},
                    Ring_case{"write_wraps_to_0", 1023, 1, 0, 1, 1, 1023, 0, 0},
                    Ring_case{"drained_after_wrap", 700, 400, 400, 400, 0, 76, 76, 0},
                    Ring_case{"full_at_1023", 0, 1023, 0, 1023, 1023, 0, 1023, 1022},
                    Ring_case{"full_drops_new_bytes", 0, 1100, 0, 1023, 1023, 0, 1023, 1022},
                    Ring_case{"full_across_the_wrap", 500, 1025, 0, 1023, 1023, 500, 499, 1022},
                    Ring_case{"room_again_after_discard", 0, 1023, 1, 1023, 1022, 1, 1023, 1021}),
    [](const testing::TestParamInfo<Ring_case>& info) { return std::string(info.param.name); });

// Once full, the ring takes new bytes again only when it has room for a long piece of the line: a byte
// taken each time one is read would leave it full of pieces too short to hold a frame.
TEST(RxRing, FullRingKeepsUnreadBytesAndTakesMoreOnceItHasRoomForALongPiece) {
    Rx_ring ring;
    for (int index = 0; index < 1023; ++index)
        ASSERT_TRUE(ring.put(static_cast<std::uint8_t>(index)));
    EXPECT_FALSE(ring.put(0xEE));
    ring.discard(1);
    EXPECT_FALSE(ring.put(0xEE)) << "one byte of room is not enough";
    ring.discard(Rx_ring::refill_room - 2);
    EXPECT_FALSE(ring.put(0xEE));
    ring.discard(1);
    ASSERT_EQ(ring.free_space(), Rx_ring::refill_room);
    for (std::uint32_t index = 0; index < Rx_ring::refill_room; ++index)
        ASSERT_TRUE(ring.put(static_cast<std::uint8_t>(0xA0 + index))) << index;
    EXPECT_FALSE(ring.put(0xEF));

    ASSERT_EQ(ring.count(), 1023u);
    const std::uint32_t kept = 1023 - Rx_ring::refill_room;
    for (std::uint32_t offset = 0; offset < kept; ++offset)
        ASSERT_EQ(ring.peek(offset), static_cast<std::uint8_t>(offset + Rx_ring::refill_room)) << offset;
    for (std::uint32_t offset = kept; offset < 1023; ++offset)
        ASSERT_EQ(ring.peek(offset), static_cast<std::uint8_t>(0xA0 + offset - kept)) << offset;
}

// A ring that never filled takes a byte whenever it has room.
TEST(RxRing, ARingThatWasNeverFullTakesEveryByteItHasRoomFor) {
    Rx_ring ring;
    for (int index = 0; index < 1022; ++index)
        ASSERT_TRUE(ring.put(0));
    ring.discard(1);
    EXPECT_TRUE(ring.put(1));
    EXPECT_TRUE(ring.put(2));
    EXPECT_EQ(ring.count(), 1023u);
}

// One writer thread and one reader thread, as in the program: every byte arrives once and in order.
// Under ThreadSanitizer this also checks the ordering of the index stores and loads.
TEST(RxRing, WriterAndReaderThreadsPassEveryByteInOrder) {
    constexpr std::uint32_t total = 200000;
    Rx_ring ring;
    // If the reader gives up at its deadline, the writer would wait forever on a full ring and
    // join would hang; this flag lets it out.
    std::atomic<bool> reader_gone{false};
    std::thread writer([&] {
        for (std::uint32_t index = 0; index < total; ++index) {
            while (!ring.put(static_cast<std::uint8_t>(index * 7))) {
                if (reader_gone)
                    return;
                std::this_thread::yield();
            }
        }
    });

    std::uint32_t received = 0;
    // Mismatches are counted, not asserted, because a fatal assertion would leave the test with
    // the writer still joinable, which ends the process.
    std::uint32_t mismatches = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received < total && std::chrono::steady_clock::now() < deadline) {
        // The count is taken once; bytes the writer adds meanwhile wait for the next round, so the
        // peeks and the discard cover the same bytes.
        const std::uint32_t ready = ring.count();
        if (ready == 0) {
            std::this_thread::yield();
            continue;
        }
        for (std::uint32_t offset = 0; offset < ready; ++offset)
            mismatches += ring.peek(offset) != static_cast<std::uint8_t>((received + offset) * 7) ? 1 : 0;
        // The discard comes after the peeks, as it hands the slots back to the writer.
        ring.discard(ready);
        received += ready;
    }
    reader_gone = true;
    writer.join();

    EXPECT_EQ(received, total);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(ring.count(), 0u);
}

} // namespace
} // namespace ovex
