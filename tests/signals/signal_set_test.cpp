/*
 * Checks the set of 100 signal records both as records and as one run of bytes. A record takes
 * four bytes, so record i begins at byte 4 * i, and the block functions use this to hand out
 * either part of the set in place. Records from a reply enter through store_unless_forced, which
 * leaves an entry alone while its force is set and otherwise stores the record with force cleared.
 */
#include "signals/Signal_catalogue.h"
#include "signals/T_signaly.h"

#include <cstring>
#include <gtest/gtest.h>

namespace ovex {
namespace {

TEST(SignalSet, IsOneContiguousRunOfRecords) {
    T_signaly set;
    set[0].set_value(0x1234);
    set[99].set_value(-1);
    // The value sits in bytes 2 and 3 of its record, low byte first, so 0x1234 is stored as 0x34,
    // 0x12.
    EXPECT_EQ(set.data()[2], 0x34);
    EXPECT_EQ(set.data()[3], 0x12);
    EXPECT_EQ(set.data()[4 * 99 + 2], 0xFF);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&set[57]), set.data() + 4 * 57);
}

TEST(SignalSet, StartsEachRecordWithItsCatalogueKind) {
    const T_signaly set;
    for (int i = 0; i < signal_count; ++i) {
        const int kind = signal_catalogue()[static_cast<std::size_t>(i)].kind;
        EXPECT_EQ(set[i].kind(), kind) << i;
        // Setting a kind other than 0 gives state 1, shown as "..."; kind 0 gives state 0, shown
        // as three spaces.
        EXPECT_EQ(set[i].state(), kind == 0 ? 0 : 1) << i;
        EXPECT_EQ(set[i].force(), 0) << i;
        EXPECT_EQ(set[i].value(), 0) << i;
    }
    EXPECT_EQ(set[0].value_text(), "...");
    EXPECT_EQ(set[18].value_text(), "   ");
}

T_signal record_of(int kind, int state, std::uint8_t force, std::int16_t value) {
    T_signal record;
    record.set_kind(static_cast<std::uint8_t>(kind));
    record.set_state(static_cast<std::uint8_t>(state));
    record.set_force(force);
    record.set_value(value);
    return record;
}

TEST(StoreUnlessForced, ForcedEntryKeepsEverything) {
    T_signaly set;
    const T_signal forced = record_of(1, 2, 1, 215);
    set[5] = forced;
    // All four fields differ from the forced record, so a field let through would show.
    set.store_unless_forced(record_of(3, 4, 0, 99), 5);
    EXPECT_EQ(std::memcmp(set[5].bytes(), forced.bytes(), 4), 0);
}

TEST(StoreUnlessForced, UnforcedEntryTakesTheRecordWithForceCleared) {
    T_signaly set;
    set.store_unless_forced(record_of(3, 2, 1, -7), 5);
    EXPECT_EQ(set[5].kind(), 3);
    EXPECT_EQ(set[5].state(), 2);
    EXPECT_EQ(set[5].force(), 0);
    EXPECT_EQ(set[5].value(), -7);
    // the neighbours stay as they were
    EXPECT_EQ(set[4].value_text(), "...");
    EXPECT_EQ(set[6].value_text(), "...");
}

TEST(StoreUnlessForced, IndexOutsideTheSetIsIgnored) {
    T_signaly set;
    const T_signaly untouched;
    // The two indexes lie just outside either end of the set, where a missing check would write
    // into other memory.
    set.store_unless_forced(record_of(3, 2, 0, 1), -1);
    set.store_unless_forced(record_of(3, 2, 0, 1), signal_count);
    EXPECT_EQ(std::memcmp(set.data(), untouched.data(), 4 * signal_count), 0);
}

TEST(SignalBlocks, SplitTheSetBetween58And59) {
    EXPECT_EQ(block_first(1), 0);
    EXPECT_EQ(block_count(1), 59);
    EXPECT_EQ(block_bytes(1), 236);
    EXPECT_EQ(block_first(2), 59);
    EXPECT_EQ(block_count(2), 41);
    EXPECT_EQ(block_bytes(2), 164);
    EXPECT_EQ(block_first(1) + block_count(1), block_first(2));
    EXPECT_EQ(block_first(2) + block_count(2), signal_count);
    // An unknown block number counts as empty, so a loop over its signals does nothing.
    for (const int other : {0, 3, -1}) {
        EXPECT_EQ(block_count(other), 0) << other;
        EXPECT_EQ(block_bytes(other), 0) << other;
    }
}

TEST(SignalBlocks, ReplyForBlockTwoLandsAtSignals59To99) {
    // A reply's data stored record by record, the way the display takes it in.
    std::uint8_t reply[164];
    for (int k = 0; k < 41; ++k) {
        reply[4 * k] = 0x23; // valve, state Ok
        reply[4 * k + 1] = 0;
        reply[4 * k + 2] = static_cast<std::uint8_t>(100 + k);
        reply[4 * k + 3] = 0;
    }
    T_signaly set;
    // Record k goes to signal 59 + k: k = 0 brings 100 to signal 59, k = 40 brings 140 to signal
    // 99.
    for (int k = 0; k < block_count(2); ++k)
        set.store_unless_forced(T_signal::from_bytes(reply + 4 * k), block_first(2) + k);

    EXPECT_EQ(set[58].value_text(), "   ");
    EXPECT_EQ(set[59].value_text(), "100");
    EXPECT_EQ(set[99].value_text(), "140");
    // The bytes can match only because the reply's force bytes are 0; storing would have cleared a
    // set one.
    EXPECT_EQ(std::memcmp(block_data(set, 2), reply, sizeof reply), 0);
}

TEST(SignalBlocks, DataPointsIntoTheSet) {
    T_signaly set;
    EXPECT_EQ(block_data(set, 1), set.data());
    EXPECT_EQ(block_data(set, 2), set.data() + 4 * 59);
    EXPECT_EQ(block_data(set, 3), nullptr);
    const T_signaly& read_only = set;
    EXPECT_EQ(block_data(read_only, 2), set.data() + 236);
}

} // namespace
} // namespace ovex
