#include "signals/Signal_forces.h"
#include "tools/miv_sim/Sim_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace ovex {
namespace {

using What = Force_news::What;

constexpr int relay = 36;    // block 1, on/off
constexpr int burner = 61;   // block 2, on/off
constexpr int setpoint = 70; // block 2, temperature

int block_of(int signal) {
    return signal < block_first(2) ? 1 : 2;
}

// The forcing between the display's two sets and the simulated controller's signals, exchanged the way the
// polling does: a write of a block when one is pending, else a read, and the reply taken record by record.
struct Polling {
    Polling() {
        forces.set_listener([this](const Force_news& news) { told.push_back(news); });
    }

    // What the controller does with a write: takes it, ignores it (the frame was lost on the line), or takes
    // it and still reports the signal forced in its reply (it applies releases late).
    enum class Write { taken, lost, late };

    void exchange(int block, Write write = Write::taken) {
        if (forces.write_pending()) {
            const std::uint8_t* data = block_data(received, block);
            const std::vector<std::uint8_t> sent(data, data + block_bytes(block));
            const sim::Sim_signals before = controller;
            if (write != Write::lost)
                controller.take_write(block, sent);
            forces.block_written(block);
            writes.push_back(block);
            if (write == Write::late)
                controller = before;
        }
        reply(block);
    }

    void reply(int block) {
        const std::vector<std::uint8_t> data = controller.block(block, now);
        for (int k = 0; k < block_count(block); ++k)
            forces.store(T_signal::from_bytes(data.data() + 4 * k), block_first(block) + k);
        for (int signal = 0; signal < signal_count; ++signal) {
            if (is_spare_slot(signal_catalogue()[static_cast<std::size_t>(signal)]))
                continue;
            if (forces.refresh(signal, false))
                forces.shown_drawn(signal);
        }
    }

    // Both blocks once, block 1 first.
    void both_blocks() {
        exchange(1);
        exchange(2);
    }

    // The polling's rhythm: blocks 1 and 2 by turns, block 1 first.
    void exchange_next(Write write = Write::taken) {
        exchange(next_block, write);
        last_block = next_block;
        next_block = 3 - next_block;
    }

    // The technician forces the signal; the polling runs on until the controller holds it.
    void force(int signal, std::int16_t value) {
        tick_box(signal, value);
        for (int exchanges = 0; exchanges < 4 && !controller.forced(signal); ++exchanges)
            exchange_next();
    }

    // The technician ticks the box and sets the value, as the row writes them into the shown record.
    void tick_box(int signal, std::int16_t value) {
        shown[signal].set_force(1);
        shown[signal].set_value(value);
        shown[signal].set_state(state_ok);
    }

    void clear_box(int signal) { shown[signal].set_force(0); }

    // Holds a record forced in the controller, as a visit before this one left it.
    void left_forced(int signal, std::int16_t value) {
        T_signal held = controller.at(now)[signal];
        held.set_value(value);
        held.set_force(1);
        const int block = block_of(signal);
        std::vector<std::uint8_t> data = controller.block(block, now);
        std::memcpy(data.data() + 4 * (signal - block_first(block)), held.bytes(), 4);
        controller.take_write(block, data);
    }

    std::vector<What> news_of(int signal) const {
        std::vector<What> whats;
        for (const Force_news& news : told) {
            if (news.signal == signal)
                whats.push_back(news.what);
        }
        return whats;
    }

    T_signaly shown;
    T_signaly received;
    Signal_forces forces{shown, received};
    sim::Sim_signals controller{12};
    std::chrono::microseconds now{std::chrono::seconds(1)};
    std::vector<int> writes;
    std::vector<Force_news> told;
    int next_block = 1;
    int last_block = 0;
};

// Whichever block the exchange after a release is for, the release goes out with the signal's own block and
// holds until the controller's reply shows it free.
TEST(Forces, a_release_is_written_with_its_own_block_until_the_controller_reports_it_free) {
    const struct {
        int signal;
        int released_after; // the block whose exchange comes just before the release
    } cases[] = {{relay, 1}, {relay, 2}, {burner, 1}, {burner, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " after block " << c.released_after);
        Polling f;
        f.exchange_next();
        f.exchange_next();
        f.force(c.signal, 0);
        ASSERT_TRUE(f.controller.forced(c.signal));
        if (f.last_block != c.released_after)
            f.exchange_next();
        f.clear_box(c.signal);
        for (int exchanges = 0; exchanges < 4; ++exchanges)
            f.exchange_next();
        EXPECT_FALSE(f.controller.forced(c.signal));
        EXPECT_FALSE(f.forces.write_pending());
        EXPECT_EQ(f.forces.forced_count(), 0);
        EXPECT_EQ(f.news_of(c.signal), (std::vector<What>{What::forced, What::released}));
        EXPECT_EQ(f.shown[c.signal].force(), 0);
    }
}

TEST(Forces, a_release_the_controller_did_not_take_goes_out_again) {
    for (const Polling::Write fault : {Polling::Write::lost, Polling::Write::late}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Polling f;
        f.both_blocks();
        f.force(relay, 0);
        ASSERT_TRUE(f.controller.forced(relay));
        f.clear_box(relay);
        f.exchange(2);
        f.exchange(1, fault);
        EXPECT_TRUE(f.controller.forced(relay));
        EXPECT_TRUE(f.forces.releasing(relay)) << "not confirmed: the reply still reports the force";
        EXPECT_TRUE(f.forces.write_pending());
        EXPECT_EQ(f.forces.forced_count(), 1);
        f.exchange(2);
        EXPECT_TRUE(f.forces.write_pending()) << "the other block's exchange confirms nothing";
        f.exchange(1);
        EXPECT_FALSE(f.controller.forced(relay));
        EXPECT_FALSE(f.forces.releasing(relay));
        EXPECT_FALSE(f.forces.write_pending());
        EXPECT_EQ(f.news_of(relay).back(), What::released);
    }
}

TEST(Forces, a_force_the_controller_holds_is_shown_as_its_own_and_never_written_changed) {
    Polling f;
    f.left_forced(setpoint, 185);
    f.both_blocks();
    EXPECT_EQ(f.forces.holder(setpoint), Force_holder::controller);
    EXPECT_EQ(f.shown[setpoint].force(), 1) << "its box is ticked";
    EXPECT_EQ(f.shown[setpoint].value(), 185);
    EXPECT_FALSE(f.forces.write_pending());
    EXPECT_EQ(f.news_of(setpoint), std::vector<What>{What::held_by_controller});
    ASSERT_EQ(f.forces.forced_signals().size(), 1u);
    EXPECT_EQ(f.forces.forced_signals()[0].signal, setpoint);
    EXPECT_EQ(f.forces.forced_signals()[0].holder, Force_holder::controller);
    EXPECT_EQ(f.forces.forced_signals()[0].record.value(), 185);

    // Another signal's force makes every exchange a write: the controller's force goes back as it is.
    f.tick_box(relay, 0);
    f.both_blocks();
    f.both_blocks();
    EXPECT_EQ(f.writes.size(), 3u);
    const T_signal held = f.controller.at(f.now)[setpoint];
    EXPECT_EQ(held.force(), 1);
    EXPECT_EQ(held.value(), 185);
    EXPECT_EQ(f.forces.holder(setpoint), Force_holder::controller);

    // Ended by the controller itself, it follows the controller again.
    f.clear_box(relay);
    f.both_blocks();
    f.both_blocks();
    ASSERT_FALSE(f.forces.write_pending());
    std::vector<std::uint8_t> data = f.controller.block(2, f.now);
    data[4 * (setpoint - block_first(2)) + 1] = 0;
    f.controller.take_write(2, data);
    f.exchange(2);
    EXPECT_EQ(f.forces.holder(setpoint), Force_holder::none);
    EXPECT_EQ(f.shown[setpoint].force(), 0);
    EXPECT_EQ(f.news_of(setpoint),
              (std::vector<What>{What::held_by_controller, What::dropped_by_controller}));
}

TEST(Forces, the_technician_takes_over_or_releases_a_force_the_controller_holds) {
    const struct {
        const char* what;
        bool clear;                                   // else a new value
        std::optional<std::int16_t> controller_after; // nothing: free
    } cases[] = {{"cleared", true, std::nullopt}, {"new value", false, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Polling f;
        f.left_forced(setpoint, 185);
        f.both_blocks();
        if (c.clear)
            f.clear_box(setpoint);
        else
            f.shown[setpoint].set_value(200);
        f.both_blocks();
        f.both_blocks();
        EXPECT_EQ(f.controller.forced(setpoint), c.controller_after.has_value());
        if (c.controller_after) {
            EXPECT_EQ(f.controller.at(f.now)[setpoint].value(), *c.controller_after);
        }
        EXPECT_EQ(f.forces.holder(setpoint), c.clear ? Force_holder::none : Force_holder::technician);
    }
}

// Entering and leaving an on/off row's edit stores 10 for its 1: nothing the technician meant, so nothing is
// written for the controller's force.
TEST(Forces, an_on_off_value_that_reads_the_same_is_no_change_by_the_technician) {
    Polling f;
    f.left_forced(burner, 1);
    f.both_blocks();
    ASSERT_EQ(f.forces.holder(burner), Force_holder::controller);
    f.shown[burner].set_value(10);
    f.both_blocks();
    EXPECT_EQ(f.forces.holder(burner), Force_holder::controller);
    EXPECT_TRUE(f.writes.empty());
}

TEST(Forces, a_force_is_confirmed_once_per_value_the_controller_reports_back) {
    Polling f;
    f.both_blocks();
    f.tick_box(setpoint, 300);
    f.exchange(1);
    EXPECT_TRUE(f.news_of(setpoint).empty()) << "refreshed into the received set, not yet written";
    f.exchange(2);
    EXPECT_EQ(f.news_of(setpoint), std::vector<What>{What::forced});
    ASSERT_EQ(f.told.back().record.value(), 300);
    f.exchange(1);
    f.exchange(2);
    EXPECT_EQ(f.news_of(setpoint).size(), 1u) << "f.told once";
    f.shown[setpoint].set_value(310);
    f.both_blocks();
    f.both_blocks();
    EXPECT_EQ(f.news_of(setpoint), (std::vector<What>{What::forced, What::forced}));
    EXPECT_EQ(f.told.back().record.value(), 310);
    EXPECT_TRUE(f.forces.forced_signals()[0].confirmed);
}

// Closing the window and "Release all" release everything at once, also what the f.controller held itself.
TEST(Forces, release_clears_every_force_and_the_next_writes_carry_it) {
    Polling f;
    f.left_forced(setpoint, 185);
    f.both_blocks();
    f.tick_box(relay, 0);
    f.both_blocks();
    ASSERT_EQ(f.forces.forced_count(), 2);
    for (int signal : {relay, setpoint, burner})
        f.forces.release(signal);
    EXPECT_EQ(f.shown[relay].force(), 0);
    EXPECT_EQ(f.shown[setpoint].force(), 0);
    EXPECT_EQ(f.forces.forced_count(), 2) << "until the f.controller confirms";
    EXPECT_TRUE(f.forces.write_pending());
    const std::vector<Forced_signal> releasing = f.forces.forced_signals();
    ASSERT_EQ(releasing.size(), 2u);
    EXPECT_TRUE(releasing[0].releasing);
    EXPECT_EQ(releasing[0].holder, Force_holder::none);
    f.both_blocks();
    EXPECT_EQ(f.forces.forced_count(), 0);
    EXPECT_FALSE(f.controller.forced(relay));
    EXPECT_FALSE(f.controller.forced(setpoint));
    EXPECT_FALSE(f.forces.write_pending());
}

TEST(Forces, a_box_ticked_and_cleared_between_replies_writes_nothing) {
    Polling f;
    f.both_blocks();
    f.tick_box(relay, 0);
    f.clear_box(relay);
    f.both_blocks();
    EXPECT_TRUE(f.writes.empty());
    EXPECT_EQ(f.forces.forced_count(), 0);
}

} // namespace
} // namespace ovex
