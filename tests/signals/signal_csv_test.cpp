/*
 * Checks the CSV output from single fields up to the file a recorder writes. The helpers cut
 * header and row text back into lines and fields, so cells can be compared one by one; they handle
 * no quoted fields. The recorder tests hand in their own time points, so the timing of writes is
 * tested without waiting. The decimal separator and the locale are shared by the whole process, so
 * the test that changes them puts them back before it ends.
 */
#include "signals/Decimal_separator.h"
#include "signals/Signal_csv.h"
#include "signals/Signal_recorder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#ifdef __linux__
#include "support/file_size_limit.h"
#endif
#include <sstream>
#include <string>
#include <vector>

namespace ovex {
namespace {

using namespace std::chrono_literals;

// The search goes on two characters after each CR LF, so "a\r\nb\r\n" gives "a" and "b" with no
// empty line at the end. Text without a final CR LF fails the test and its tail is dropped.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Splits one line of fields without quotes.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields nothing after a trailing comma, so "a," would come out as one field. This
    // adds the empty last one, without which a row ending in an empty cell would seem shorter than
    // its header.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

T_signal record(std::uint8_t kind, std::uint8_t state, std::int16_t value) {
    T_signal made;
    // The kind goes first because setting it resets the state; the other way round the state given
    // here would be lost.
    made.set_kind(kind);
    made.set_state(state);
    made.set_value(value);
    return made;
}

TEST(Signal_csv, QuotesOnlyTheFieldsThatNeedIt) {
    EXPECT_EQ(csv_field("TEPLOTA TUV [°C]"), "TEPLOTA TUV [°C]");
    EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
    // A quote inside a field is doubled and the whole field is quoted: say "hi" has 8 characters
    // and becomes 12.
    EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csv_field("two\r\nlines"), "\"two\r\nlines\"");
    EXPECT_EQ(csv_field(""), "");
}

TEST(Signal_csv, ValuesAndStatesOfEachKind) {
    struct Case {
        T_signal record;
        const char* value;
        const char* state;
    };
    // Temperatures are held in tenths, so 215 gives 21.5, and -3 must keep its sign although its
    // whole part is 0. A state other than ok leaves the value empty whatever number the record
    // holds, and so does kind_nepo even with state_ok. The state is a signed 4-bit field, so 9
    // reads back as 9 - 16 = -7.
    const Case cases[] = {
        {record(kind_tepl, state_ok, 215), "21.5", "ok"},
        {record(kind_tepl, state_ok, -3), "-0.3", "ok"},
        {record(kind_tepl, state_ok, -25), "-2.5", "ok"},
        {record(kind_tepl, state_ok, 0), "0.0", "ok"},
        {record(kind_tepl, state_ok, -32768), "-3276.8", "ok"},
        {record(kind_onoff, state_ok, 10), "1", "ok"},
        {record(kind_onoff, state_ok, 0), "0", "ok"},
        {record(kind_vent, state_ok, -45), "-45", "ok"},
        {record(kind_tepl, state_chyb, -32768), "", "error"},
        {record(kind_tepl, state_nepr, 215), "", "not present"},
        {record(kind_onoff, state_nein, 1), "", "no value"},
        {record(kind_nepo, state_ok, 5), "", "not used"},
        {record(kind_tepl, 7, 5), "", "code 7"},
        {record(kind_tepl, 9, 5), "", "code -7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_value(c.record), c.value) << c.state << " " << c.record.value();
        EXPECT_EQ(csv_state(c.record), c.state) << c.record.value();
    }
}

TEST(Signal_csv, NumbersIgnoreTheUsersDecimalSeparatorAndLocale) {
    set_decimal_separator(",");
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the separator above is what the display uses
    EXPECT_EQ(record(kind_tepl, state_ok, 215).teplota().text(), "21,5"); // the display does follow it
    EXPECT_EQ(csv_value(record(kind_tepl, state_ok, 215)), "21.5");
    T_signaly set;
    set[0] = record(kind_tepl, state_ok, -12);
    // A decimal comma would do more than look wrong here: "-1,2" would split into two fields, and
    // field 1 would be "-1".
    EXPECT_EQ(fields_of(csv_row("t", set)).at(1), "-1.2");
    std::setlocale(LC_ALL, "C");
    set_decimal_separator(".");
}

TEST(Signal_csv, HeaderNamesEachUsedSignalTrimmedWithUnitThenItsState) {
    for (const bool german : {false, true}) {
        const std::vector<std::string> lines = lines_of(csv_header(german));
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> header = fields_of(lines[0]);
        // A signal without a column adds nothing, the others add a value and a state field, and
        // the time comes first: hence 1 + 2 * used.
        std::size_t used = 0;
        for (int signal = 0; signal < signal_count; ++signal)
            used += csv_column(signal) ? 1 : 0;
        EXPECT_EQ(header.size(), 1 + 2 * used);
        EXPECT_EQ(header[0], "Time");
        if (german) {
            EXPECT_EQ(header[1], "WW TEMPERATUR [°C]");
            EXPECT_EQ(header[2], "WW TEMPERATUR (Zustand)");
        } else {
            EXPECT_EQ(header[1], "TEPLOTA TUV [°C]");
            EXPECT_EQ(header[2], "TEPLOTA TUV (stav)");
        }
        // Signal 14's Czech name ends in spaces; the on/off signal 25 has its own unit.
        const std::string text = lines[0];
        // The commas on both sides make this match a whole field, so spaces left at the end of the
        // name would make it fail.
        EXPECT_NE(text.find(german ? ",ABGAS TEMPERATUR [°C]," : ",TEPLOTA SPALIN [°C],"), std::string::npos);
        EXPECT_NE(text.find(german ? ",RAUMTHERMOSTAT HK 1 [0/1]," : ",POKOJOVÝ TERMOSTAT 1 [0/1],"),
                  std::string::npos);
    }
    // Signals like these take no place in the header, so a column's position can't be worked out
    // from the signal number alone.
    EXPECT_FALSE(csv_column(18)) << "a spare slot";
    EXPECT_FALSE(csv_column(79)) << "the scheme number's slot";
    EXPECT_FALSE(csv_column(28)) << "kind 0";
    EXPECT_TRUE(csv_column(89));
}

TEST(Signal_csv, RowHoldsEveryUsedSignalUnderItsHeader) {
    T_signaly set;
    set[0] = record(kind_tepl, state_ok, 485);
    set[4] = record(kind_tepl, state_chyb, -32768);
    set[25] = record(kind_onoff, state_ok, 1);
    const std::vector<std::string> header = fields_of(lines_of(csv_header(false))[0]);
    const std::vector<std::string> row = fields_of(lines_of(csv_row("2026-12-16T12:00:00.250", set))[0]);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0], "2026-12-16T12:00:00.250");
    // Finds a cell through its header name, which ties the order of the row to that of the header
    // and keeps column numbers out of the test.
    const auto cell = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name)
                return row[i];
        }
        // Without this failure a missing column would pass for an empty cell, which is just what
        // the sensor in error is expected to have.
        ADD_FAILURE() << "no column " << name;
        return std::string();
    };
    EXPECT_EQ(cell("TEPLOTA TUV [°C]"), "48.5");
    EXPECT_EQ(cell("TEPLOTA TUV (stav)"), "ok");
    EXPECT_EQ(cell("TEPLOTA NEZÁMRZ [°C]"), "");
    EXPECT_EQ(cell("TEPLOTA NEZÁMRZ (stav)"), "error");
    EXPECT_EQ(cell("POKOJOVÝ TERMOSTAT 1 [0/1]"), "1");
    EXPECT_EQ(cell("TEPLOTA ZÓNA 1 VÝSTUP (stav)"), "no value") << "a fresh set has no values yet";
}

class Signal_recorder_test : public testing::Test {
protected:
    // Only signal 0 gets a value; the others stay as in a fresh set, so rows made here differ only
    // in their time text and that one temperature.
    T_signaly set_with(std::int16_t tenths) {
        T_signaly set;
        set[0] = record(kind_tepl, state_ok, tenths);
        return set;
    }

    // The order of the members matters: the file's path is built from dir, and the recorder,
    // declared last, is destroyed before the folder its file lies in.
    test::Temp_dir dir;
    const std::string file = (dir / "rec.csv").string();
    const Signal_recorder::Clock::time_point t0{};
    Signal_recorder recorder;
};

TEST_F(Signal_recorder_test, StartsWithSignatureAndHeaderOnDisk) {
    ASSERT_TRUE(recorder.start(file, true, t0));
    EXPECT_TRUE(recorder.recording());
    // Read while the recording still runs, so start itself must have brought these bytes to the
    // file.
    EXPECT_EQ(test::read_file(file), std::string(csv_signature) + csv_header(true));
}

TEST_F(Signal_recorder_test, RowsReachTheFileAtMostOnceASecondAndAllAtTheStop) {
    ASSERT_TRUE(recorder.start(file, false, t0));
    const std::string start = test::read_file(file);
    ASSERT_TRUE(recorder.record("a", set_with(10), t0 + 500ms));
    ASSERT_TRUE(recorder.record("b", set_with(20), t0 + 999ms));
    EXPECT_EQ(test::read_file(file), start) << "rows wait for the second";
    // The wait counts from the start at t0: 999 ms is still too early, exactly 1000 ms is enough,
    // and this call brings the two waiting rows along with its own, in order.
    ASSERT_TRUE(recorder.record("c", set_with(30), t0 + 1000ms));
    EXPECT_EQ(test::read_file(file),
              start + csv_row("a", set_with(10)) + csv_row("b", set_with(20)) + csv_row("c", set_with(30)));
    // Only 500 ms after the last write, so this row waits until stop writes it.
    ASSERT_TRUE(recorder.record("d", set_with(40), t0 + 1500ms));
    EXPECT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.recording());
    // One header line and four rows; the signature in front of the header adds no line.
    EXPECT_EQ(lines_of(test::read_file(file)).size(), 5u);
    EXPECT_EQ(recorder.rows(), 4u);
    EXPECT_FALSE(recorder.record("e", set_with(50), t0 + 5s)) << "nothing after the stop";
}

TEST_F(Signal_recorder_test, StartingAgainMakesANewFileAndLeavesTheOldOne) {
    ASSERT_TRUE(recorder.start(file, false, t0));
    ASSERT_TRUE(recorder.record("a", set_with(10), t0 + 2s));
    const std::string first = test::read_file(file);
    const std::string second = (dir / "rec2.csv").string();
    // There is no stop before this start. Row "a" came two seconds after the first start, so it
    // was already in the old file when that was read.
    ASSERT_TRUE(recorder.start(second, true, t0 + 3s));
    EXPECT_EQ(test::read_file(file), first);
    EXPECT_EQ(test::read_file(second), std::string(csv_signature) + csv_header(true));
    EXPECT_EQ(recorder.path(), second);
}

TEST_F(Signal_recorder_test, AFolderThatIsNotThereFailsTheStart) {
    EXPECT_FALSE(recorder.start((dir / "missing" / "rec.csv").string(), false, t0));
    EXPECT_FALSE(recorder.recording());
}

#ifdef __linux__
TEST_F(Signal_recorder_test, AWriteThatFailsEndsTheRecordingOnce) {
    ASSERT_TRUE(recorder.start(file, false, t0));
    const std::size_t header = test::read_file(file).size();
    // Leaves 1000 bytes after the header: the first row is expected to fit, twenty are not.
    const test::File_size_limit limit(header + 1000);
    int accepted = 0;
    bool failed = false;
    // Steps of a whole second make each row due for writing at once, so the failure shows in the
    // call that causes it and not in a later one.
    for (int second = 1; second <= 20 && !failed; ++second) {
        failed = !recorder.record("t", set_with(static_cast<std::int16_t>(second)),
                                  t0 + std::chrono::seconds(second));
        accepted += failed ? 0 : 1;
    }
    EXPECT_TRUE(failed);
    EXPECT_GE(accepted, 1);
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(recorder.record("t", set_with(1), t0 + 30s)) << "no second failure: it has ended";
    // The failure was already told by record, so stop does not report it again.
    EXPECT_TRUE(recorder.stop()) << "nothing left to write";
}

TEST_F(Signal_recorder_test, AFullDiskEndsTheRecording) {
    // /dev/full takes the open and refuses every write, as a full disk does.
    EXPECT_FALSE(recorder.start("/dev/full", false, t0));
    EXPECT_FALSE(recorder.recording());
}
#endif

} // namespace
} // namespace ovex
