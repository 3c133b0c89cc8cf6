#pragma once

#include <gtest/gtest.h>

namespace ovex::test {

// Ticks until the condition holds after a tick; false when max_ticks pass first or a tick fails fatally.
template <class Tick, class Condition> bool tick_until(Tick tick, Condition done, int max_ticks) {
    for (int count = 0; count < max_ticks && !testing::Test::HasFatalFailure(); ++count) {
        tick();
        if (done())
            return true;
    }
    return false;
}

} // namespace ovex::test
