/*
 * Checks the wording of the forced-signal count in German and Czech.
 */
#include "app/Force_words.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

TEST(ForcedCountText, EachLanguageTakesItsPluralForTheNumber) {
    // German changes only between 1 and 2. Czech has three forms, so 1, 4 and 5 mark the edges; 22
    // shows that a number ending in 2 takes the form of 5, not of 2.
    const struct {
        int count;
        const char* german;
        const char* czech;
    } cases[] = {
        {1, "1 Signal erzwungen", "1 signál vynucen"},
        {2, "2 Signale erzwungen", "2 signály vynuceny"},
        {3, "3 Signale erzwungen", "3 signály vynuceny"},
        {4, "4 Signale erzwungen", "4 signály vynuceny"},
        {5, "5 Signale erzwungen", "5 signálů vynuceno"},
        {12, "12 Signale erzwungen", "12 signálů vynuceno"},
        {22, "22 Signale erzwungen", "22 signálů vynuceno"},
        {70, "70 Signale erzwungen", "70 signálů vynuceno"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forced_count_text(c.count, true), c.german);
        EXPECT_EQ(forced_count_text(c.count, false), c.czech);
    }
}

} // namespace
} // namespace ovex
