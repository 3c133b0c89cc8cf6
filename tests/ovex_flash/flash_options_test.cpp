// The command line, the settings file it may fall back on, and what the program prints.
#include "support/temp_dir.h"
#include "tools/ovex_flash/Console_progress.h"
#include "tools/ovex_flash/Flash_options.h"
#include "tools/ovex_flash/Flash_session.h"
#include "tools/ovex_flash/Json_summary.h"
#include "tools/ovex_flash/Settings_port.h"
#include "tools/ovex_flash/Signal_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ovex::flash_cli {
namespace {

// The arguments start at the command itself, without a program name in front. The wrapper lets a
// test write them as a braced list.
Parsed_options parse(std::vector<std::string> args) {
    return parse_flash_options(args);
}

TEST(Flash_options, CommandsFilesAndOptionsInAnyOrder) {
    const Parsed_options write = parse({"write", "fw.hex", "--port", "COM7", "--no-verify", "--json"});
    // An ASSERT, since the options are worth comparing only when the line parsed; an empty error
    // is how parse_flash_options reports success.
    ASSERT_EQ(write.error, "");
    EXPECT_EQ(write.options.command, Command::write);
    EXPECT_EQ(write.options.file, "fw.hex");
    EXPECT_EQ(write.options.port, "COM7");
    EXPECT_FALSE(write.options.verify_after_write);
    EXPECT_TRUE(write.options.json);

    // This line turns the first one round: options stand before and after the command, the port is
    // joined by an equals sign instead of following as its own argument, and the short -q is mixed
    // in.
    const Parsed_options signals =
        parse({"--port=COM12", "--protocol2", "signals", "--lang", "de", "--csv", "-q"});
    ASSERT_EQ(signals.error, "");
    EXPECT_EQ(signals.options.command, Command::signals);
    EXPECT_EQ(signals.options.port, "COM12");
    EXPECT_TRUE(signals.options.protocol2 && signals.options.german && signals.options.csv &&
                signals.options.quiet);

    // Help is accepted without a command, although an empty command line is an error in the next
    // test.
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_EQ(parse({"write", "--help"}).error, "") << "help needs no file";
}

TEST(Flash_options, UnusableCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The messages are compared whole, so a rewording has to be made here too. Some rows use an
    // option that is valid elsewhere: --csv and --json each go with signals, and only the pair is
    // refused. In --json=1 the whole word is reported as unknown, because a switch takes no value,
    // while --port=COM12 is accepted above.
    const Case cases[] = {
        {{}, "no command given"},
        {{"flash", "fw.hex"}, "unknown command \"flash\""},
        {{"write"}, "write needs a file"},
        {{"read-config"}, "read-config needs a file"},
        {{"verify", "a.hex", "b.hex"}, "unexpected argument \"b.hex\""},
        {{"ports", "extra"}, "unexpected argument \"extra\""},
        {{"--port"}, "--port needs a value"},
        {{"--port", "COM07", "ports"}, "--port needs a port name COM0 ... COM99, not \"COM07\""},
        {{"--port", "/dev/ttyS0", "ports"}, "--port needs a port name COM0 ... COM99, not \"/dev/ttyS0\""},
        {{"signals", "--lang", "en"}, "--lang is cs or de, not \"en\""},
        {{"write", "fw.hex", "--lang", "de"}, "--lang goes with signals only"},
        {{"verify", "fw.hex", "--no-verify"}, "--no-verify goes with write only"},
        {{"ports", "--csv"}, "--csv goes with signals only"},
        {{"signals", "--csv", "--json"}, "--csv and --json cannot go together"},
        {{"write", "fw.hex", "--force"}, "unknown option --force"},
        {{"--json=1", "ports"}, "unknown option --json=1"},
    };
    for (const Case& c : cases) {
        // All rows share one EXPECT line, so the trace with the arguments is what tells which row
        // failed.
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}

// As Windows takes them: "com7" is COM7.
TEST(Flash_options, PortNamesAreTakenInAnyLetterCase) {
    struct Case {
        const char* given;
        const char* port;
    };
    for (const Case c :
         {Case{"com7", "COM7"}, Case{"Com12", "COM12"}, Case{"cOM0", "COM0"}, Case{"COM99", "COM99"}}) {
        const Parsed_options parsed = parse({"--port", c.given, "ports"});
        EXPECT_EQ(parsed.error, "") << c.given;
        EXPECT_EQ(parsed.options.port, c.port) << c.given;
    }
    // Folding the case does not loosen the check: the leading zero is still refused, and the
    // message quotes the name as it was typed, com07, not the folded COM07.
    EXPECT_EQ(parse({"--port", "com07", "ports"}).error,
              "--port needs a port name COM0 ... COM99, not \"com07\"");
    // A name shorter than the COM prefix must get the same message as any other bad name.
    EXPECT_EQ(parse({"--port", "co", "ports"}).error, "--port needs a port name COM0 ... COM99, not \"co\"");
}

// Each text searched for begins with a line break and two blanks, so a code counts only where it
// opens its own line. A digit somewhere inside a sentence would not satisfy it.
TEST(Flash_options, HelpGivesEveryExitCode) {
    const std::string help = flash_help_text();
    for (const char* line :
         {"\n  0    done", "\n  1    verify", "\n  2    transfer aborted", "\n  3    the file",
          "\n  4    the port", "\n  64   usage", "\n  130  cancelled"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

// A console 80 columns wide wraps a line of 80 characters and more in the middle of a word.
TEST(Flash_options, HelpFitsAConsoleEightyColumnsWide) {
    const std::string help = flash_help_text();
    std::size_t start = 0;
    int line_number = 1;
    while (start < help.size()) {
        // On a last line without a line break find returns npos, and min brings that down to the
        // size of the text, so the rest is measured as well.
        const std::size_t end = std::min(help.find('\n', start), help.size());
        // The length is counted in bytes, so a letter that takes two bytes in UTF-8 uses up two of
        // the 79.
        EXPECT_LE(end - start, 79u) << "line " << line_number << ": " << help.substr(start, end - start);
        // Steps over the line break. After a last line without one, start becomes size + 1, which
        // also ends the loop.
        start = end + 1;
        ++line_number;
    }
}

TEST(Settings_port, TheComKeyIsReadInAnyLetterCaseAndTheFileIsLeftAlone) {
    test::Temp_dir dir;
    struct Case {
        const char* content;
        std::optional<std::string> port;
    };
    // The rows cover CRLF and LF endings, a [com] section that comes second, an empty value and a
    // missing section. An empty value counts as no port at all, not as a port with an empty name.
    const Case cases[] = {
        {"[com]\r\ncom=COM7\r\nopen=1\r\n", "COM7"},
        {"[main_win]\nlevel=5\n[COM]\nCom=COM33\n", "COM33"},
        {"[com]\ncom=\n", std::nullopt},
        {"[main_win]\nlevel=5\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        test::write_file(dir / "ovex-terminal.INI", c.content);
        EXPECT_EQ(settings_port(settings_at(dir / "ovex-terminal.INI")), c.port);
        // Reading back after the call catches a reader that rewrites the file, for instance with
        // other line endings or key order.
        EXPECT_EQ(test::read_file(dir / "ovex-terminal.INI"), c.content);
    }
    // A missing file means no port and no error, and asking must not create the file.
    EXPECT_EQ(settings_port(settings_at(dir / "missing.INI")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.INI"));
}

TEST(Signal_table, RowsLeaveOutSpareSlotsAndCsvQuotesWhatNeedsIt) {
    Signal_values values;
    T_signal temperature;
    temperature.set_kind(kind_tepl);
    temperature.set_state(state_ok);
    // A value of this kind counts tenths: 472 is shown as 47.2.
    temperature.set_value(472);
    // Only slot 0 is filled. The other slots stay without a record and still get rows, which is
    // why rows[1] exists with an empty value.
    values[0] = temperature;
    const std::vector<Signal_row> rows = signal_rows(values, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].number, 0);
    EXPECT_EQ(rows[0].name, "TEPLOTA TUV");
    EXPECT_EQ(rows[0].value, "47.2");
    EXPECT_EQ(rows[0].state, "ok");
    EXPECT_FALSE(rows[0].forced);
    EXPECT_EQ(rows[1].value, "") << "no reply for it";
    for (const Signal_row& row : rows)
        EXPECT_FALSE(is_spare_slot(signal_catalogue()[static_cast<std::size_t>(row.number)]));

    // A hand-made row, independent of the catalogue, whose name holds both a comma and quotes. CSV
    // wraps the name in quotes and doubles those inside; JSON puts a backslash before them. The
    // forced flag is 1 in CSV and true in JSON.
    const std::vector<Signal_row> odd{{7, "A, \"B\"", "1", "ok", true}};
    EXPECT_EQ(signal_csv(odd), "number,name,value,state,forced\n7,\"A, \"\"B\"\"\",1,ok,1\n");
    EXPECT_EQ(signal_json(odd),
              "[{\"number\":7,\"name\":\"A, \\\"B\\\"\",\"value\":\"1\",\"state\":\"ok\",\"forced\":true}]");
}

// The state words follow --lang as the terminal's recordings do, and a signal the controller reports forced
// says so in a column of its own, whatever its state.
TEST(Signal_table, StateWordsFollowTheLanguageAndAForcedSignalIsFlagged) {
    // The value is the same in every record, so that the differences between rows come from kind,
    // state and force alone.
    const auto record = [](std::uint8_t kind, std::uint8_t state, std::uint8_t force) {
        T_signal made;
        made.set_kind(kind);
        made.set_state(state);
        made.set_value(1);
        made.set_force(force);
        return made;
    };
    const struct {
        T_signal record;
        const char* czech;
        const char* german;
        bool forced;
    } cases[] = {
        {record(kind_onoff, state_ok, 0), "ok", "ok", false},
        {record(kind_onoff, state_ok, 1), "ok", "ok", true},
        {record(kind_tepl, state_nein, 0), "bez hodnoty", "kein Wert", false},
        {record(kind_tepl, state_chyb, 1), "chyba", "Fehler", true},
        {record(kind_tepl, state_nepr, 0), "nepřítomen", "nicht vorhanden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.czech);
        Signal_values values;
        values[42] = c.record;
        for (const bool german : {false, true}) {
            // The signal is looked up by its number, not by position: spare slots are left out of
            // the rows, so row 42 need not be signal 42.
            const std::vector<Signal_row> rows = signal_rows(values, german);
            const auto row =
                std::find_if(rows.begin(), rows.end(), [](const Signal_row& r) { return r.number == 42; });
            ASSERT_NE(row, rows.end());
            EXPECT_EQ(row->state, german ? c.german : c.czech);
            EXPECT_EQ(row->forced, c.forced);
            // The table is made of this one row, so the word for forced can come from no other
            // signal. The comparison below works both ways: the word must appear for a forced
            // signal and must be absent for any other.
            const std::string table = signal_table({*row}, german);
            const std::string word = german ? "erzwungen" : "vynucen";
            EXPECT_EQ(table.find(word) != std::string::npos, c.forced) << table;
            EXPECT_TRUE(table.starts_with("  #  name")) << table;
            EXPECT_NE(table.find("  forced\n"), std::string::npos) << table;
        }
    }
}

TEST(Json_summary, StringsAreEscaped) {
    EXPECT_EQ(json_string("C:\\fw \"new\".hex\n"), "\"C:\\\\fw \\\"new\\\".hex\\u000A\"");
    EXPECT_EQ(json_string("TEPLOTA ZÓNA"), "\"TEPLOTA ZÓNA\"");
    EXPECT_EQ(hex_address(0xB234), "0x0000B234");
}

// A block sent again after a time-out is one block; Ctrl-C is taken as Cancel once.
TEST(Console_progress, ABlockSentAgainCountsOnceAndCancelIsTakenOnce) {
    bool cancel = false;
    // With no stream given, the counting runs without printing. The callback holds cancel by
    // reference, so setting the variable further down is seen by the next query.
    Console_progress progress(nullptr, false, [&] { return cancel; });
    progress.begin("write", 0xA000);
    progress.show("", 0x1000, true);
    progress.update(0x1000);
    progress.update(0x0F00);
    progress.update(0x0F00); // sent again after a time-out
    // The three updates carry two different remainders, 0x1000 and 0x0F00, hence two blocks.
    EXPECT_EQ(progress.blocks(), 2u);
    EXPECT_FALSE(progress.cancel_requested());
    cancel = true;
    // The callback goes on returning true, so the false on the second query can only come from
    // progress remembering that it has passed the request on.
    EXPECT_TRUE(progress.cancel_requested());
    EXPECT_FALSE(progress.cancel_requested()) << "the query consumes it";
}

// How the program ends is the transfer's outcome, whatever its boxes and progress texts say: a reworded box
// must never turn a verify that found differences into exit 0.
TEST(Flash_session, AnOperationEndsAsItsOutcomeSays) {
    using End = Transfer_outcome::End;
    using Operation = Transfer_outcome::Operation;
    struct Case {
        Operation operation;
        End end;
        std::uint32_t differing;
        Transfer_end expected;
    };
    // Differing bytes matter only for a verify that ran to its end. With the same 3 differing
    // bytes, an aborted or cancelled verify still ends as aborted or cancelled, since its
    // comparison was not finished.
    const Case cases[] = {
        {Operation::write, End::completed, 0, Transfer_end::done},
        {Operation::read, End::completed, 0, Transfer_end::done},
        {Operation::verify, End::completed, 0, Transfer_end::done},
        {Operation::verify, End::completed, 3, Transfer_end::differs},
        {Operation::verify, End::aborted, 3, Transfer_end::aborted},
        {Operation::verify, End::cancelled, 3, Transfer_end::cancelled},
        {Operation::write, End::aborted, 0, Transfer_end::aborted},
        {Operation::write, End::cancelled, 0, Transfer_end::cancelled},
        {Operation::read, End::aborted, 0, Transfer_end::aborted},
    };
    for (const Case& c : cases) {
        Transfer_outcome outcome;
        outcome.operation = c.operation;
        outcome.end = c.end;
        outcome.differing_bytes = c.differing;
        EXPECT_EQ(transfer_end(outcome), c.expected)
            << static_cast<int>(c.operation) << " " << static_cast<int>(c.end) << " " << c.differing;
    }
}

// The address on the progress line is the last one done, so the last line ends where the summary's range
// ends (0x0000A2FE), not one past it.
TEST(Console_progress, TheLineShowsTheLastAddressDoneInclusive) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Console_progress progress(out, false, [] { return false; });
    progress.begin("write", 0xA000);
    // The transfer has 0x2FF bytes, 0xA000 to 0xA2FE, and update is given the bytes still to go.
    // With 0x1FF left, 0x100 are done and the last one is 0xA0FF; 256 of 767 is 33.4 %, which is
    // expected as 34. With nothing done yet, the line shows the start address.
    progress.show("", 0x2FF, true);
    for (const std::uint32_t remaining : {0x2FFu, 0x1FFu, 0xFFu})
        progress.update(remaining);
    // The last update still left 0xFF bytes, so the line with 100 % and the end address has to
    // come from finish.
    progress.finish(true);
    // The stream was just written to, and C requires a repositioning before the same stream is
    // read.
    std::rewind(out);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_TRUE(text.starts_with("write   0 %  0x0000A000 ")) << text;
    EXPECT_NE(text.find("write  34 %  0x0000A0FF "), std::string::npos) << text;
    EXPECT_NE(text.find("write 100 %  0x0000A2FE "), std::string::npos) << text;
    EXPECT_EQ(text.find("0x0000A2FF"), std::string::npos) << text;
}

} // namespace
} // namespace ovex::flash_cli
