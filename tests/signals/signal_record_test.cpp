#include "signals/Decimal_separator.h"
#include "signals/T_signal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ovex {
namespace {

// A record built straight from its wire bytes, so these tests check the layout and not only the setters.
T_signal wire_record(int kind, int state, std::uint8_t force, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>((kind & 0x0F) | ((state & 0x0F) << 4)), force,
                                   static_cast<std::uint8_t>(bits & 0xFF),
                                   static_cast<std::uint8_t>(bits >> 8)};
    return T_signal::from_bytes(bytes);
}

TEST(SignalRecord, NewRecordIsFourZeroBytes) {
    const T_signal record;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record.bytes()[i], 0) << "byte " << i;
    EXPECT_EQ(record.value_text(), "   ");
}

TEST(SignalRecord, ReadsTheWireLayout) {
    const std::uint8_t temperature[4] = {0x21, 0x01, 0xD7, 0x00};
    const T_signal a = T_signal::from_bytes(temperature);
    EXPECT_EQ(a.kind(), 1);
    EXPECT_EQ(a.state(), 2);
    EXPECT_EQ(a.force(), 1);
    EXPECT_EQ(a.value(), 215);

    // Both nibbles are signed fields; the value is little-endian and signed.
    const std::uint8_t odd[4] = {0xF9, 0x00, 0x00, 0x80};
    const T_signal b = T_signal::from_bytes(odd);
    EXPECT_EQ(b.kind(), -7);
    EXPECT_EQ(b.state(), -1);
    EXPECT_EQ(b.value(), -32768);
}

TEST(SignalRecord, SettersWriteTheirOwnBytesOnly) {
    T_signal record = wire_record(3, 2, 0, 0);
    record.set_value(-2);
    EXPECT_EQ(record.bytes()[2], 0xFE);
    EXPECT_EQ(record.bytes()[3], 0xFF);
    record.set_force(0x80);
    EXPECT_EQ(record.bytes()[1], 0x80);
    EXPECT_EQ(record.bytes()[0], 0x23);
    record.set_state(0x45); // only the low 4 bits count
    EXPECT_EQ(record.bytes()[0], 0x53);
    EXPECT_EQ(record.value(), -2);
    EXPECT_EQ(record.force(), 0x80);
}

struct Kind_case {
    int state_before;
    std::uint8_t code;
    int kind_after;
    int state_after;
};

class SetKind : public testing::TestWithParam<Kind_case> {};

TEST_P(SetKind, ResetsTheStateAndKeepsForceAndValue) {
    const Kind_case c = GetParam();
    T_signal record = wire_record(1, c.state_before, 1, 1234);
    record.set_kind(c.code);
    EXPECT_EQ(record.kind(), c.kind_after);
    EXPECT_EQ(record.state(), c.state_after);
    EXPECT_EQ(record.force(), 1);
    EXPECT_EQ(record.value(), 1234);
}

INSTANTIATE_TEST_SUITE_P(Codes, SetKind,
                         testing::Values(Kind_case{2, 0, 0, 0}, Kind_case{4, 2, 2, 1}, Kind_case{2, 3, 3, 1},
                                         Kind_case{0, 1, 1, 1},
                                         // the high nibble of the code is dropped before the state is chosen
                                         Kind_case{2, 0x13, 3, 1}, Kind_case{2, 0x10, 0, 0}));

TEST(SignalRecord, SetStateAfterSetKindOverridesTheReset) {
    T_signal record = wire_record(2, 2, 0, 1);
    record.set_kind(0);
    record.set_state(4);
    EXPECT_EQ(record.kind(), 0);
    EXPECT_EQ(record.state(), 4);
    record.set_kind(2);
    record.set_state(2);
    EXPECT_EQ(record.kind(), 2);
    EXPECT_EQ(record.state(), 2);
}

struct Text_case {
    int kind;
    int state;
    std::int16_t value;
    std::optional<std::string> with_point;
    std::optional<std::string> with_comma;
};

void PrintTo(const Text_case& c, std::ostream* out) {
    *out << "kind " << c.kind << " state " << c.state << " value " << c.value;
}

class ValueText : public testing::TestWithParam<Text_case> {
protected:
    void TearDown() override { set_decimal_separator("."); }
};

TEST_P(ValueText, FollowsKindThenState) {
    const Text_case c = GetParam();
    const T_signal record = wire_record(c.kind, c.state, 0, c.value);
    set_decimal_separator(".");
    EXPECT_EQ(record.value_text(), c.with_point);
    set_decimal_separator(",");
    EXPECT_EQ(record.value_text(), c.with_comma);
}

const std::optional<std::string> none;

INSTANTIATE_TEST_SUITE_P(
    Records, ValueText,
    testing::Values(
        // on/off: any non-zero value is on
        Text_case{2, 2, -1, "1", "1"}, Text_case{2, 2, 0, "0", "0"}, Text_case{2, 2, 256, "1", "1"},
        // the state placeholders win over every kind
        Text_case{2, 0, 1, "   ", "   "}, Text_case{2, 1, 1, "...", "..."}, Text_case{2, 3, 1, "ERR", "ERR"},
        Text_case{2, 4, 1, "-x-", "-x-"}, Text_case{1, 3, 215, "ERR", "ERR"},
        Text_case{3, 4, 45, "-x-", "-x-"},
        // valve: a whole number
        Text_case{3, 2, 45, "45", "45"}, Text_case{3, 2, -3, "-3", "-3"},
        Text_case{3, 2, -32768, "-32768", "-32768"},
        // temperature: tenths with one decimal and the locale's separator
        Text_case{1, 2, 215, "21.5", "21,5"}, Text_case{1, 2, -3, "-0.3", "-0,3"},
        Text_case{1, 2, 0, "0.0", "0,0"}, Text_case{1, 2, -5, "-0.5", "-0,5"},
        Text_case{1, 2, 32767, "3276.7", "3276,7"}, Text_case{1, 2, -32768, "-3276.8", "-3276,8"},
        Text_case{1, 2, -10, "-1.0", "-1,0"},
        // an unknown state shows the value, an unknown kind shows a temperature
        Text_case{1, 5, 215, "21.5", "21,5"}, Text_case{3, 15, 7, "7", "7"},
        Text_case{7, 2, 123, "12.3", "12,3"}, Text_case{15, 2, -123, "-12.3", "-12,3"},
        // kind 0 has no text of its own: only a placeholder state gives one
        Text_case{0, 2, 215, none, none}, Text_case{0, 5, 215, none, none}, Text_case{0, 0, 0, "   ", "   "},
        Text_case{0, 1, 0, "...", "..."}, Text_case{0, 3, 0, "ERR", "ERR"}));

} // namespace
} // namespace ovex
