/*
 * Checks the CSV text made from signal records, and the recorder that puts it on disk. csv_value
 * and csv_state turn one record into a value cell and a state cell; csv_header and csv_row set a
 * time column before these pairs, so values stand at odd positions and states at even ones from 2
 * on. Several tests parse the text again with test::read_csv instead of comparing it whole. The
 * recorder gets its time points from the caller, so the tests step through seconds without
 * waiting. Rows are taken only between a successful start and the stop or a failed write.
 */
#include "signals/Decimal_separator.h"
#include "signals/Signal_catalogue.h"
#include "signals/Signal_csv.h"
#include "signals/Signal_recorder.h"
#include "support/csv_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Splits at CR LF and drops the ending, so "a\r\nb\r\n" gives "a" and "b" with no empty line after
// them. An unfinished last line fails the test and is left out.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // The expectation above does not end the loop. Without this break, npos + 2 would wrap
        // round to 1 and the same rest would be added without end.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Builds a record from its raw numbers. For kind_tepl the value is in tenths, so 215 stands for
// 21.5; a force other than 0 marks the value as forced.
T_signal record(std::uint8_t kind, std::uint8_t state, std::int16_t value, std::uint8_t force = 0) {
    T_signal made;
    made.set_kind(kind);
    made.set_state(state);
    made.set_value(value);
    made.set_force(force);
    return made;
}

// The header's cell for a signal's value column, and the row's cells by header name.
struct Read_back {
    std::vector<std::string> header;
    std::vector<std::string> row;

    // A missing heading fails the test here, since the empty text returned for it would otherwise
    // pass for a cell without a value. A row that ends too early gives a marker that matches no
    // expected cell.
    std::string cell(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name)
                return i < row.size() ? row[i] : "(short row)";
        }
        ADD_FAILURE() << "no column " << name;
        return {};
    }
};

// Takes text of exactly one header and one row. The checks are EXPECT because GoogleTest's ASSERT
// macros cannot be used in a function that returns a value; the early return keeps the indexing
// below within the records.
Read_back read_back(const std::string& text, char separator) {
    const auto records = test::read_csv(text, separator);
    EXPECT_EQ(records.size(), 2u);
    if (records.size() < 2)
        return {};
    EXPECT_EQ(records[0].size(), records[1].size()) << "every row has a cell under every heading";
    return {records[0], records[1]};
}

TEST(Signal_csv, TheSettingNamesTheCommaStyleElseSemicolons) {
    const struct {
        const char* setting;
        char separator;
    } cases[] = {{"", ';'}, {";", ';'}, {",", ','}, {" , ", ','}, {"tab", ';'}, {",,", ';'}};
    // Blanks round the comma are ignored, but ",," is not taken for a comma and falls back to
    // semicolons, as the empty setting does. The decimal mark follows from the separator, so the
    // two can never be the same character.
    for (const auto& c : cases) {
        const Csv_style style = csv_style_named(c.setting);
        EXPECT_EQ(style.separator, c.separator) << '"' << c.setting << '"';
        EXPECT_EQ(style.decimal_mark, c.separator == ';' ? ',' : '.') << '"' << c.setting << '"';
    }
}

TEST(Signal_csv, QuotesOnlyTheFieldsThatNeedItInEachStyle) {
    EXPECT_EQ(csv_field("TEPLOTA TUV [°C]", csv_semicolons), "TEPLOTA TUV [°C]");
    EXPECT_EQ(csv_field("a;b", csv_semicolons), "\"a;b\"");
    EXPECT_EQ(csv_field("a;b", csv_commas), "a;b");
    EXPECT_EQ(csv_field("a,b", csv_commas), "\"a,b\"");
    EXPECT_EQ(csv_field("a,b", csv_semicolons), "a,b");
    // A quote inside a field is doubled and the whole field is then quoted. The separator of the
    // other style needs no quotes, as the lines above show.
    EXPECT_EQ(csv_field("say \"hi\"", csv_semicolons), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csv_field("two\r\nlines", csv_commas), "\"two\r\nlines\"");
    EXPECT_EQ(csv_field("", csv_semicolons), "");
}

TEST(Signal_csv, ValuesOfEachKindWithTheStylesDecimalMark) {
    struct Case {
        T_signal record;
        const char* semicolons;
        const char* commas;
    };
    // The edges of the number format: -3 must keep its sign although -3 / 10 is 0 in whole
    // numbers, and -32768 has no positive counterpart in 16 bits. An on/off value of 10 still
    // gives 1. A state other than ok, an unused kind or an unknown state gives an empty cell even
    // when the record holds a plausible number such as 215. A forced value is written like a
    // measured one.
    const Case cases[] = {
        {record(kind_tepl, state_ok, 215), "21,5", "21.5"},
        {record(kind_tepl, state_ok, -3), "-0,3", "-0.3"},
        {record(kind_tepl, state_ok, -25), "-2,5", "-2.5"},
        {record(kind_tepl, state_ok, 0), "0,0", "0.0"},
        {record(kind_tepl, state_ok, -32768), "-3276,8", "-3276.8"},
        {record(kind_tepl, state_ok, 32767), "3276,7", "3276.7"},
        {record(kind_onoff, state_ok, 10), "1", "1"},
        {record(kind_onoff, state_ok, 0), "0", "0"},
        {record(kind_vent, state_ok, -45), "-45", "-45"},
        {record(kind_tepl, state_chyb, -32768), "", ""},
        {record(kind_tepl, state_nepr, 215), "", ""},
        {record(kind_onoff, state_nein, 1), "", ""},
        {record(kind_nepo, state_ok, 5), "", ""},
        {record(kind_tepl, 7, 5), "", ""},
        {record(kind_tepl, state_ok, 485, 1), "48,5", "48.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_value(c.record, csv_semicolons), c.semicolons) << c.record.value();
        EXPECT_EQ(csv_value(c.record, csv_commas), c.commas) << c.record.value();
    }
}

TEST(Signal_csv, StatesInTheLanguageOfTheNamesAndForcedSignalsSaySo) {
    struct Case {
        T_signal record;
        const char* czech;
        const char* german;
    };
    // An unknown state is shown by its number, read as four bits with a sign: 7 stays 7, and 9
    // becomes 9 - 16 = -7. An unused kind outweighs an ok state. Force counts for 1 and 0xFF
    // alike, and a forced record that also has a fault names both, so neither hides the other.
    const Case cases[] = {
        {record(kind_tepl, state_ok, 215), "ok", "ok"},
        {record(kind_tepl, state_chyb, -32768), "chyba", "Fehler"},
        {record(kind_tepl, state_nepr, 215), "nepřítomen", "nicht vorhanden"},
        {record(kind_onoff, state_nein, 1), "bez hodnoty", "kein Wert"},
        {record(kind_onoff, state_nepo, 1), "nepoužit", "nicht benutzt"},
        {record(kind_nepo, state_ok, 5), "nepoužit", "nicht benutzt"},
        {record(kind_tepl, 7, 5), "kód 7", "Code 7"},
        {record(kind_tepl, 9, 5), "kód -7", "Code -7"},
        // The technician's value, not the plant's.
        {record(kind_onoff, state_ok, 1, 1), "vynucen", "erzwungen"},
        {record(kind_tepl, state_ok, 485, 0xFF), "vynucen", "erzwungen"},
        {record(kind_tepl, state_chyb, 0, 1), "vynucen: chyba", "erzwungen: Fehler"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv_state(c.record, false), c.czech) << c.german;
        EXPECT_EQ(csv_state(c.record, true), c.german) << c.czech;
    }
}

TEST(Signal_csv, NumbersIgnoreTheUsersDecimalSeparatorAndLocale) {
    // The separator and the locale are set against the style under test: the display now uses a
    // comma, while the comma style must still write a point.
    set_decimal_separator(",");
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the separator above is what the display uses
    EXPECT_EQ(record(kind_tepl, state_ok, 215).teplota().text(), "21,5"); // the display does follow it
    EXPECT_EQ(csv_value(record(kind_tepl, state_ok, 215), csv_commas), "21.5");
    // The reverse case: the display uses a point and the semicolon style must still write a comma.
    // The locale also goes back to "C", the one a program starts with, because it holds for the
    // whole process.
    set_decimal_separator(".");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(csv_value(record(kind_tepl, state_ok, 215), csv_semicolons), "21,5");
}

TEST(Signal_csv, DegreesOnlyForWhatTheNamesCallATemperature) {
    std::vector<int> in_degrees;
    for (int signal = 0; signal < signal_count; ++signal) {
        // The record's kind does not decide this. Slot 80, a zone's program, is filled with a
        // kind_tepl record further down, yet it is not in the list and its heading has no unit.
        if (csv_column(signal) && is_temperature(signal))
            in_degrees.push_back(signal);
    }
    EXPECT_EQ(in_degrees, (std::vector<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                            12, 13, 14, 15, 16, 17, 59, 60, 70, 71, 72}));
    for (const bool german : {false, true}) {
        const std::vector<std::string> header = test::read_csv(csv_header(german, csv_semicolons), ';').at(0);
        const auto has = [&](const std::string& heading) {
            return std::find(header.begin(), header.end(), heading) != header.end();
        };
        // The number of headings with the unit must equal the number of signals found above, so a
        // unit on a wrong column shows up even if that column is not named below.
        EXPECT_EQ(std::count_if(header.begin(), header.end(),
                                [](const std::string& heading) { return heading.ends_with(" [°C]"); }),
                  static_cast<std::ptrdiff_t>(in_degrees.size()));
        EXPECT_TRUE(has(german ? "ABGAS TEMPERATUR [°C]" : "TEPLOTA SPALIN [°C]"));
        EXPECT_TRUE(has(german ? "SOLL TEMPERATUR WW [°C]" : "POŽADAVEK TUV [°C]"));
        EXPECT_TRUE(has(german ? "RAUMTHERMOSTAT HK 1 [0/1]" : "POKOJOVÝ TERMOSTAT 1 [0/1]"));
        // Tenths of a zone's program, the blocking time left, the solar consumer, a blocking limit: bare.
        for (const char* bare : {"PROGRAM HK 1", "Z1 ZBYVA BLOK", "SOLAR SPEICHER", "SPERRUNG MAX"})
            EXPECT_TRUE(!german || has(bare)) << bare;
        // Both lists are walked in both languages; the first half of the condition lets the list
        // of the other language pass unchecked.
        for (const char* bare : {"PROGRAM ZÓNA 1", "Z1 ZBYVA BLOK", "SOL SPOTREBIC", "BLOKOVÁNÍ MAX"})
            EXPECT_TRUE(german || has(bare)) << bare;
    }
}

TEST(Signal_csv, HeaderNamesEachUsedSignalTrimmedThenItsStateInOneLanguage) {
    for (const bool german : {false, true}) {
        const std::vector<std::string> header = test::read_csv(csv_header(german, csv_semicolons), ';').at(0);
        std::size_t used = 0;
        for (int signal = 0; signal < signal_count; ++signal)
            used += csv_column(signal) ? 1 : 0;
        // One time column, then a value and a state for each used signal.
        EXPECT_EQ(header.size(), 1 + 2 * used);
        if (german) {
            EXPECT_EQ(header[0], "Zeit");
            EXPECT_EQ(header[1], "WW TEMPERATUR [°C]");
            EXPECT_EQ(header[2], "WW TEMPERATUR (Zustand)");
        } else {
            EXPECT_EQ(header[0], "Čas");
            EXPECT_EQ(header[1], "TEPLOTA TUV [°C]");
            EXPECT_EQ(header[2], "TEPLOTA TUV (stav)");
        }
        // States start at 2 and take every second place; a column too many or too few would shift
        // them and fail here.
        for (std::size_t i = 2; i < header.size(); i += 2)
            EXPECT_TRUE(header[i].ends_with(german ? " (Zustand)" : " (stav)")) << header[i];
    }
    EXPECT_FALSE(csv_column(18)) << "a spare slot";
    EXPECT_FALSE(csv_column(79)) << "the scheme number's slot";
    EXPECT_FALSE(csv_column(28)) << "kind 0";
    // A slot beyond the gaps still has its column: leaving one out does not end the list.
    EXPECT_TRUE(csv_column(89));
}

// What a spreadsheet reads: with the separator and decimal mark of the style, every value is a number
// equal to the record's, under its heading.
TEST(Signal_csv, ASpreadsheetWithTheStylesNumberSettingsReadsEveryValueAsANumber) {
    // One record for each case the cells must tell apart: a positive and a negative temperature, a
    // failed sensor, a plain and a forced on/off signal, and a program in tenths without a unit,
    // where 10 reads as 1.0. The other slots keep what a new set holds.
    T_signaly set;
    set[0] = record(kind_tepl, state_ok, 485);
    set[3] = record(kind_tepl, state_ok, -25);
    set[4] = record(kind_tepl, state_chyb, -32768);
    set[25] = record(kind_onoff, state_ok, 1);
    set[40] = record(kind_onoff, state_ok, 1, 1);
    set[80] = record(kind_tepl, state_ok, 10);
    for (const Csv_style style : {csv_semicolons, csv_commas}) {
        for (const bool german : {false, true}) {
            const std::string text =
                csv_header(german, style) + csv_row("2026-12-16T12:00:00.250", set, german, style);
            const Read_back file = read_back(text, style.separator);
            const std::string tag = std::string(1, style.separator) + (german ? " de" : " cs");
            EXPECT_EQ(file.row.at(0), "2026-12-16T12:00:00.250") << tag;
            for (std::size_t i = 1; i < file.header.size(); i += 2) {
                const std::string& value = file.row[i];
                // An empty cell is allowed because signals without a valid value have none.
                // Whatever else stands in a value column must parse as a number with this style's
                // mark.
                EXPECT_TRUE(value.empty() || test::number_in(value, style.decimal_mark))
                    << tag << " " << value;
            }
            const char* boiler = german ? "WW TEMPERATUR [°C]" : "TEPLOTA TUV [°C]";
            const char* outdoor = german ? "AUSSEN TEMPERATUR [°C]" : "TEPLOTA VENKOVNÍ [°C]";
            const char* program = german ? "PROGRAM HK 1" : "PROGRAM ZÓNA 1";
            const char* relay = german ? "RELAIS EIN KESSEL 1" : "RELÉ SEPNUTÍ KOTLE 1";
            const std::string state = german ? " (Zustand)" : " (stav)";
            EXPECT_EQ(test::number_in(file.cell(boiler), style.decimal_mark), 48.5) << tag;
            EXPECT_EQ(test::number_in(file.cell(outdoor), style.decimal_mark), -2.5) << tag;
            EXPECT_EQ(test::number_in(file.cell(program), style.decimal_mark), 1.0) << tag;
            // Forcing shows only in the state cell: the value column still holds the number 1.
            EXPECT_EQ(test::number_in(file.cell(std::string(relay) + " [0/1]"), style.decimal_mark), 1.0)
                << tag;
            EXPECT_EQ(file.cell(std::string(relay) + state), german ? "erzwungen" : "vynucen") << tag;
            // The failed sensor's raw -32768 must not come out as -3276.8; its value cell is blank
            // and the state cell next to it tells why.
            EXPECT_EQ(file.cell(german ? "FROST TEMPERATUR [°C]" : "TEPLOTA NEZÁMRZ [°C]"), "") << tag;
            EXPECT_EQ(file.cell((german ? "FROST TEMPERATUR" : "TEPLOTA NEZÁMRZ") + state),
                      german ? "Fehler" : "chyba")
                << tag;
        }
    }
    // Read with the other spreadsheet's settings, the numbers do not come in: the style matters.
    const std::string english = csv_header(false, csv_commas) + csv_row("t", set, false, csv_commas);
    // The comma style's header has no semicolon, so this reader finds nothing to split at.
    const auto as_czech = test::read_csv(english, ';');
    EXPECT_EQ(as_czech.at(0).size(), 1u) << "one text cell per line";
    EXPECT_FALSE(test::number_in("48.5", ','));
    EXPECT_FALSE(test::number_in("48,5", '.'));
}

// GoogleTest makes a new object of this class for each test, so every test starts with an empty
// folder and a recorder that has not been started.
class Signal_recorder_test : public testing::Test {
protected:
    // Only slot 0 differs between the sets, which is enough to tell the rows apart.
    T_signaly set_with(std::int16_t tenths) {
        T_signaly set;
        set[0] = record(kind_tepl, state_ok, tenths);
        return set;
    }

    // Stands first because the path below is made from it. Members are destroyed in reverse order,
    // so the recorder is gone before the folder is.
    test::Temp_dir dir;
    const std::string file = (dir / "rec.csv").string();
    // The clock's zero point. The tests only add to it, so the real time plays no part.
    const Signal_recorder::Clock::time_point t0{};
    Signal_recorder recorder;
};

TEST_F(Signal_recorder_test, StartsWithSignatureAndHeaderOnDisk) {
    ASSERT_TRUE(recorder.start(file, true, csv_semicolons, t0));
    EXPECT_TRUE(recorder.recording());
    // Read while the recording is still running: start itself puts the signature and header on
    // disk, without waiting for a first row or the stop.
    EXPECT_EQ(test::read_file(file), std::string(csv_signature) + csv_header(true, csv_semicolons));
}

TEST_F(Signal_recorder_test, RowsReachTheFileAtMostOnceASecondAndAllAtTheStop) {
    ASSERT_TRUE(recorder.start(file, false, csv_semicolons, t0));
    const std::string start = test::read_file(file);
    // Rows at 500 and 999 ms are accepted but held back. The one at exactly 1000 ms brings the
    // second to its end, and all three are written in the order they came.
    ASSERT_TRUE(recorder.record("a", set_with(10), t0 + 500ms));
    ASSERT_TRUE(recorder.record("b", set_with(20), t0 + 999ms));
    EXPECT_EQ(test::read_file(file), start) << "rows wait for the second";
    ASSERT_TRUE(recorder.record("c", set_with(30), t0 + 1000ms));
    EXPECT_EQ(test::read_file(file), start + csv_row("a", set_with(10), false, csv_semicolons) +
                                         csv_row("b", set_with(20), false, csv_semicolons) +
                                         csv_row("c", set_with(30), false, csv_semicolons));
    // Only 500 ms after the last write, so this row is held again and reaches the file through the
    // stop.
    ASSERT_TRUE(recorder.record("d", set_with(40), t0 + 1500ms));
    EXPECT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.recording());
    // The header and four rows; the signature adds no line of its own. The row count can still be
    // asked for after the stop and does not include the header.
    EXPECT_EQ(lines_of(test::read_file(file)).size(), 5u);
    EXPECT_EQ(recorder.rows(), 4u);
    EXPECT_FALSE(recorder.record("e", set_with(50), t0 + 5s)) << "nothing after the stop";
}

TEST_F(Signal_recorder_test, StartingAgainMakesANewFileAndLeavesTheOldOne) {
    ASSERT_TRUE(recorder.start(file, false, csv_semicolons, t0));
    ASSERT_TRUE(recorder.record("a", set_with(10), t0 + 2s));
    const std::string first = test::read_file(file);
    const std::string second = (dir / "rec2.csv").string();
    // Started without a stop in between. The row at 2 s was already on disk, so the first file
    // must stay as it was, while the new one begins with a header in its own language and style.
    ASSERT_TRUE(recorder.start(second, true, csv_commas, t0 + 3s));
    EXPECT_EQ(test::read_file(file), first);
    EXPECT_EQ(test::read_file(second), std::string(csv_signature) + csv_header(true, csv_commas));
    EXPECT_EQ(recorder.path(), second);
}

TEST_F(Signal_recorder_test, AFolderThatIsNotThereFailsTheStart) {
    EXPECT_FALSE(recorder.start((dir / "missing" / "rec.csv").string(), false, csv_semicolons, t0));
    EXPECT_FALSE(recorder.recording());
}

#ifdef __linux__
TEST_F(Signal_recorder_test, AWriteThatFailsEndsTheRecordingOnce) {
    ASSERT_TRUE(recorder.start(file, false, csv_semicolons, t0));
    const std::size_t header = test::read_file(file).size();
    // Leaves room for 1000 bytes after the header, so that some rows fit before a write fails. The
    // limit is set only after the start, whose own writes must succeed.
    const test::File_size_limit limit(header + 1000);
    int accepted = 0;
    bool failed = false;
    // Rows one second apart are each due for writing at once, so the failure comes back from the
    // very call that meets it. The bound of 20 ends the loop if no write fails.
    for (int second = 1; second <= 20 && !failed; ++second) {
        failed = !recorder.record("t", set_with(static_cast<std::int16_t>(second)),
                                  t0 + std::chrono::seconds(second));
        accepted += failed ? 0 : 1;
    }
    EXPECT_TRUE(failed);
    EXPECT_GE(accepted, 1);
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(recorder.record("t", set_with(1), t0 + 30s)) << "no second failure: it has ended";
    EXPECT_TRUE(recorder.stop()) << "nothing left to write";
}

TEST_F(Signal_recorder_test, AFullDiskEndsTheRecording) {
    // /dev/full takes the open and refuses every write, as a full disk does.
    EXPECT_FALSE(recorder.start("/dev/full", false, csv_semicolons, t0));
    // The header is written within start, so a full disk is noticed there and not at the first
    // row.
    EXPECT_FALSE(recorder.recording());
}
#endif

} // namespace
} // namespace ovex
