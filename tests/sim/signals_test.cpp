#include "tests/sim/sim_fixture.h"

#include "signals/Signal_catalogue.h"
#include "signals/T_signal.h"

#include <set>

namespace ovex::sim::test {
namespace {

using namespace std::chrono_literals;

// The records of an answer to 12 or 19, in signal order from the block's first signal.
std::vector<T_signal> records_of(const Bytes& answer, int block) {
    const auto frames = split_frames(answer);
    EXPECT_EQ(frames.size(), 1u);
    if (frames.size() != 1)
        return {};
    const Bytes& frame = frames[0];
    EXPECT_EQ(frame.size(), 23u + static_cast<std::size_t>(block_bytes(block)));
    std::vector<T_signal> records;
    for (std::size_t at = 21; at + 4 <= frame.size() - 2; at += 4)
        records.push_back(T_signal::from_bytes(frame.data() + at));
    return records;
}

class Sim_signals_test : public Sim_test {
protected:
    Sim_signals_test() : Sim_test(config_with_scheme()) {}
    static Sim_config config_with_scheme() {
        Sim_config config = quiet_config();
        config.scheme = 37;
        return config;
    }

    // All 100 signals as the two read answers report them now.
    std::vector<T_signal> read_all() {
        std::vector<T_signal> all = records_of(ask(12), 1);
        const std::vector<T_signal> second = records_of(ask(19), 2);
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }

    Bytes write_block(int block, const std::vector<std::pair<int, T_signal>>& forced) {
        Bytes data(static_cast<std::size_t>(block_bytes(block)), 0);
        for (const auto& [index, record] : forced) {
            const auto at = static_cast<std::size_t>(4 * (index - block_first(block)));
            std::copy(record.bytes(), record.bytes() + 4, data.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return ask(block == 1 ? 11 : 18, data);
    }
};

T_signal forced_record(int kind, int state, std::int16_t value) {
    T_signal record;
    record.set_kind(static_cast<std::uint8_t>(kind));
    record.set_state(static_cast<std::uint8_t>(state));
    record.set_force(1);
    record.set_value(value);
    return record;
}

TEST_F(Sim_signals_test, reports_every_signal_with_its_kind_and_a_live_state) {
    const std::vector<T_signal> all = read_all();
    ASSERT_EQ(all.size(), 100u);
    for (int index = 0; index < signal_count; ++index) {
        const T_signal& record = all[static_cast<std::size_t>(index)];
        const int kind = signal_catalogue()[static_cast<std::size_t>(index)].kind;
        SCOPED_TRACE("signal " + std::to_string(index));
        EXPECT_EQ(record.kind(), kind);
        EXPECT_EQ(record.force(), 0);
        if (kind == kind_nepo)
            EXPECT_EQ(record.state(), state_nepo);
        else if (index == sensor_in_error)
            EXPECT_EQ(record.state(), state_chyb);
        else if (index == sensor_not_fitted)
            EXPECT_EQ(record.state(), state_nepr);
        else
            EXPECT_EQ(record.state(), state_ok);
    }
    EXPECT_EQ(all[79].value(), 37);
}

// Sampled once a second for five minutes: temperatures move but stay near their working points, every
// relay both switches on and off, and set points hold still.
TEST_F(Sim_signals_test, temperatures_drift_and_relays_switch) {
    std::vector<std::set<std::int16_t>> seen(100);
    for (int second = 0; second < 300; ++second) {
        const std::vector<T_signal> all = read_all();
        for (std::size_t index = 0; index < all.size(); ++index)
            seen[index].insert(all[index].value());
        engine.advance(1s);
    }
    for (const int temperature : {0, 1, 2, 3, 5, 6, 14, 15}) {
        EXPECT_GT(seen[temperature].size(), 3u) << "signal " << temperature;
        const auto [low, high] = std::make_pair(*seen[temperature].begin(), *seen[temperature].rbegin());
        EXPECT_LE(high - low, 400) << "signal " << temperature;
    }
    EXPECT_LT(*seen[3].begin(), 0) << "the outdoor temperature goes below zero";
    for (int relay = 35; relay <= 49; ++relay) {
        if (relay == 41)
            continue; // the second boiler stays off
        EXPECT_EQ(seen[static_cast<std::size_t>(relay)], (std::set<std::int16_t>{0, 1})) << "relay " << relay;
    }
    EXPECT_EQ(seen[41], (std::set<std::int16_t>{0}));
    EXPECT_EQ(seen[70], (std::set<std::int16_t>{210}));
    EXPECT_EQ(seen[79], (std::set<std::int16_t>{37}));
}

TEST_F(Sim_signals_test, holds_a_forced_record_until_its_force_byte_is_cleared) {
    const T_signal held = forced_record(kind_tepl, state_ok, 999);
    const std::vector<T_signal> answer = records_of(write_block(1, {{5, held}}), 1);
    ASSERT_EQ(answer.size(), 59u);
    EXPECT_EQ(std::vector<std::uint8_t>(answer[5].bytes(), answer[5].bytes() + 4),
              std::vector<std::uint8_t>(held.bytes(), held.bytes() + 4));
    EXPECT_TRUE(engine.signals().forced(5));

    // Time passes; a write that carries it forced again, with another signal forced beside it, and a write
    // to the other block leave it held.
    engine.advance(45s);
    write_block(1, {{0, forced_record(kind_tepl, state_ok, 1)}, {5, held}});
    write_block(2, {});
    EXPECT_EQ(read_all()[5].value(), 999);
    EXPECT_EQ(read_all()[0].value(), 1);

    // The next write carries signal 5 with force 0: back to the live value.
    const std::vector<T_signal> released = records_of(write_block(1, {}), 1);
    EXPECT_FALSE(engine.signals().forced(5));
    EXPECT_FALSE(engine.signals().forced(0));
    EXPECT_EQ(released[5].force(), 0);
    EXPECT_NE(released[5].value(), 999);
    EXPECT_EQ(released[5].state(), state_ok);
}

TEST_F(Sim_signals_test, block_2_writes_land_on_signals_59_to_99) {
    const T_signal first = forced_record(kind_tepl, state_ok, 590);
    const T_signal last = forced_record(kind_vent, state_chyb, -7);
    write_block(2, {{59, first}, {99, last}});
    const std::vector<T_signal> all = read_all();
    EXPECT_EQ(all[59].value(), 590);
    EXPECT_EQ(all[99].kind(), kind_vent);
    EXPECT_EQ(all[99].state(), state_chyb);
    EXPECT_EQ(all[99].value(), -7);
    EXPECT_EQ(all[99].force(), 1);
    EXPECT_FALSE(engine.signals().forced(58));
}

// A write shorter than its block takes its whole records only and still answers the full block.
TEST_F(Sim_signals_test, a_short_write_takes_only_whole_records) {
    const T_signal held = forced_record(kind_onoff, state_ok, 1);
    Bytes data(held.bytes(), held.bytes() + 4);
    data.insert(data.end(), {0x12, 0x01}); // half a record for signal 1
    const std::vector<T_signal> answer = records_of(ask(11, data), 1);
    ASSERT_EQ(answer.size(), 59u);
    EXPECT_TRUE(engine.signals().forced(0));
    EXPECT_FALSE(engine.signals().forced(1));
}

} // namespace
} // namespace ovex::sim::test
