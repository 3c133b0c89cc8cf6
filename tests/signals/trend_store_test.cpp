/*
 * Checks how received signal sets become curve points. A signal must be chosen before take adds
 * points for it, and each point pairs the time given to take with the scaled value. Points go
 * again by age, by number or when their signal is dropped, and the choice itself can be turned
 * into text and back.
 */
#include "signals/Trend_store.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

// The kind stays as the fresh set has it, and it decides the scale: 685 in signal 5 becomes 68.5,
// while 10 in the on/off signal 40 becomes 1.
T_signaly set_of(int signal, std::uint8_t state, std::int16_t value) {
    T_signaly set;
    set[signal].set_state(state);
    set[signal].set_value(value);
    return set;
}

TEST(Trend_store, SamplesFollowTheReceivedValuesOfChosenSignalsOnly) {
    Trend_store store;
    store.choose(5, true);
    store.choose(40, true);
    T_signaly set = set_of(5, state_ok, 685);
    set[40].set_state(state_ok);
    set[40].set_value(10);
    set[0].set_state(state_ok);
    store.take(1000, set);
    set[5].set_state(state_chyb); // no made-up point for a sensor in error
    store.take(1500, set);
    ASSERT_EQ(store.points(5).size(), 1u);
    EXPECT_DOUBLE_EQ(store.points(5)[0].ms, 1000);
    EXPECT_DOUBLE_EQ(store.points(5)[0].value, 68.5);
    ASSERT_EQ(store.points(40).size(), 2u);
    EXPECT_DOUBLE_EQ(store.points(40)[1].value, 1.0);
    EXPECT_TRUE(store.points(0).empty());
    EXPECT_EQ(Trend_store::axis_of(5), Trend_axis::temperature);
    EXPECT_EQ(Trend_store::axis_of(40), Trend_axis::on_off);
}

TEST(Trend_store, KeepsAtMostAnHourAndAtMostTheBound) {
    Trend_store store;
    store.choose(0, true);
    const T_signaly set = set_of(0, state_ok, 100);
    // Two blocks a second for more than an hour: the bound holds, the newest samples stay.
    for (int k = 0; k < 7300; ++k)
        store.take(500.0 * k, set);
    EXPECT_EQ(store.points(0).size(), Trend_store::points_per_signal);
    EXPECT_DOUBLE_EQ(store.points(0).back().ms, 500.0 * 7299);
    // Sparse samples: anything older than an hour goes, however few there are.
    store.take(500.0 * 7299 + 3600.0 * 1000 + 1, set);
    EXPECT_EQ(store.points(0).size(), 1u);
}

TEST(Trend_store, ChoiceRoundTripsThroughItsTextAndSkipsWhatCannotBePlotted) {
    Trend_store store;
    // Text, gaps, numbers out of range and signals without a curve are skipped one by one, and the
    // rest comes back in ascending order.
    store.choose_from_text("61,5,x,18,79,28,,300,-1,40");
    EXPECT_EQ(store.chosen_signals(), (std::vector<int>{5, 40, 61}));
    EXPECT_EQ(store.chosen_text(), "5,40,61");
    store.choose(40, false);
    EXPECT_EQ(store.chosen_text(), "5,61");
    store.choose(5, true);
    store.take(1, set_of(5, state_ok, 1));
    store.choose(5, false);
    store.choose(5, true);
    EXPECT_TRUE(store.points(5).empty()) << "a curve starts anew when chosen again";
}

} // namespace
} // namespace ovex
