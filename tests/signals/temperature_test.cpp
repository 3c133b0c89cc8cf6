#include "signals/Decimal_separator.h"
#include "signals/T_teplota.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace ovex {
namespace {

struct Degrees_case {
    float degrees;
    int tenths;
};

class FromDegrees : public testing::TestWithParam<Degrees_case> {};

TEST_P(FromDegrees, TruncatesTheTenths) {
    const auto result = T_teplota::from_degrees(GetParam().degrees);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value, GetParam().tenths);
}

INSTANTIATE_TEST_SUITE_P(Cases, FromDegrees,
                         testing::Values(Degrees_case{21.5f, 215}, Degrees_case{21.59f, 215},
                                         Degrees_case{0.3f, 3}, Degrees_case{-0.3f, -3},
                                         Degrees_case{0.0f, 0}, Degrees_case{-0.04f, 0},
                                         Degrees_case{-500.0f, -5000}, Degrees_case{3276.7f, 32767},
                                         Degrees_case{3276.79f, 32767}, Degrees_case{-3276.8f, -32768},
                                         Degrees_case{-3276.85f, -32768}));

class FromDegreesRefuses : public testing::TestWithParam<float> {};

// Such a temperature would wrap round to a wrong value on the wire.
TEST_P(FromDegreesRefuses, TenthsOutsideSixteenBits) {
    EXPECT_FALSE(T_teplota::from_degrees(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FromDegreesRefuses,
                         testing::Values(3276.8f, 3276.9f, -3276.9f, 10000.0f, 6553.6f, -6553.7f, 1e30f,
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN()));

// Nudging a shown value by 0.1 in single precision lands just below the next tenth; the 0.0001 carries it
// over.
TEST(FromDegrees, NudgedValueReachesTheNextTenth) {
    const float up = 2.1f + 0.1f;   // 2.19999981
    const float down = 0.9f - 0.1f; // 0.799999952
    const float down_negative = -0.7f + 0.1f;
    ASSERT_LT(up * 10.0f, 22.0f);
    EXPECT_EQ(T_teplota::from_degrees(up)->value, 22);
    EXPECT_EQ(T_teplota::from_degrees(down)->value, 8);
    EXPECT_EQ(T_teplota::from_degrees(down_negative)->value, -6);
}

// The value editor reads a typed temperature and stores from_degrees of it; every 16-bit value typed as it is
// shown must come back unchanged.
TEST(FromDegrees, EveryShownValueReadsBackToItself) {
    int mismatches = 0;
    for (int tenths = -32768; tenths <= 32767; ++tenths) {
        const std::string shown = T_teplota{static_cast<std::int16_t>(tenths)}.text();
        const auto back = T_teplota::from_degrees(std::strtof(shown.c_str(), nullptr));
        if (!back || back->value != tenths) {
            ADD_FAILURE() << shown;
            if (++mismatches > 5)
                return;
        }
    }
}

TEST(TemperatureText, MatchesValueTimesATenthWithOneDecimalForEveryValue) {
    int mismatches = 0;
    for (int tenths = -32768; tenths <= 32767; ++tenths) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", tenths * 0.1);
        if (T_teplota{static_cast<std::int16_t>(tenths)}.text() != expected) {
            ADD_FAILURE() << "tenths " << tenths << " expected " << expected;
            if (++mismatches > 5)
                return;
        }
    }
}

TEST(TemperatureText, UsesTheSeparatorTheApplicationSet) {
    set_decimal_separator("\xD9\xAB"); // Arabic decimal separator: more than one byte in UTF-8
    EXPECT_EQ(T_teplota{-215}.text(), "-21\xD9\xAB"
                                      "5");
    set_decimal_separator(".");
    EXPECT_EQ(T_teplota{-215}.text(), "-21.5");
}

} // namespace
} // namespace ovex
