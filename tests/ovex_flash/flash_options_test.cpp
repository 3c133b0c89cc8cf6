// The command line, the settings file it may fall back on, and what the program prints.
#include "support/temp_dir.h"
#include "tools/ovex_flash/Console_progress.h"
#include "tools/ovex_flash/Flash_options.h"
#include "tools/ovex_flash/Json_summary.h"
#include "tools/ovex_flash/Settings_port.h"
#include "tools/ovex_flash/Signal_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ovex::flash_cli {
namespace {

Parsed_options parse(std::vector<std::string> args) {
    return parse_flash_options(args);
}

TEST(Flash_options, CommandsFilesAndOptionsInAnyOrder) {
    const Parsed_options write = parse({"write", "fw.hex", "--port", "COM7", "--no-verify", "--json"});
    ASSERT_EQ(write.error, "");
    EXPECT_EQ(write.options.command, Command::write);
    EXPECT_EQ(write.options.file, "fw.hex");
    EXPECT_EQ(write.options.port, "COM7");
    EXPECT_FALSE(write.options.verify_after_write);
    EXPECT_TRUE(write.options.json);

    const Parsed_options signals =
        parse({"--port=COM12", "--protocol2", "signals", "--lang", "de", "--csv", "-q"});
    ASSERT_EQ(signals.error, "");
    EXPECT_EQ(signals.options.command, Command::signals);
    EXPECT_EQ(signals.options.port, "COM12");
    EXPECT_TRUE(signals.options.protocol2 && signals.options.german && signals.options.csv &&
                signals.options.quiet);

    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_EQ(parse({"write", "--help"}).error, "") << "help needs no file";
}

TEST(Flash_options, UnusableCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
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
    EXPECT_EQ(parse({"--port", "com07", "ports"}).error,
              "--port needs a port name COM0 ... COM99, not \"com07\"");
    EXPECT_EQ(parse({"--port", "co", "ports"}).error, "--port needs a port name COM0 ... COM99, not \"co\"");
}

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
        const std::size_t end = std::min(help.find('\n', start), help.size());
        EXPECT_LE(end - start, 79u) << "line " << line_number << ": " << help.substr(start, end - start);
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
        EXPECT_EQ(test::read_file(dir / "ovex-terminal.INI"), c.content);
    }
    EXPECT_EQ(settings_port(settings_at(dir / "missing.INI")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.INI"));
}

TEST(Signal_table, RowsLeaveOutSpareSlotsAndCsvQuotesWhatNeedsIt) {
    Signal_values values;
    T_signal temperature;
    temperature.set_kind(kind_tepl);
    temperature.set_state(state_ok);
    temperature.set_value(472);
    values[0] = temperature;
    const std::vector<Signal_row> rows = signal_rows(values, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].number, 0);
    EXPECT_EQ(rows[0].name, "TEPLOTA TUV");
    EXPECT_EQ(rows[0].value, "47.2");
    EXPECT_EQ(rows[0].state, "Ok");
    EXPECT_EQ(rows[1].value, "") << "no reply for it";
    for (const Signal_row& row : rows)
        EXPECT_FALSE(is_spare_slot(signal_catalogue()[static_cast<std::size_t>(row.number)]));

    const std::vector<Signal_row> odd{{7, "A, \"B\"", "1", "Ok"}};
    EXPECT_EQ(signal_csv(odd), "number,name,value,state\n7,\"A, \"\"B\"\"\",1,Ok\n");
    EXPECT_EQ(signal_json(odd),
              "[{\"number\":7,\"name\":\"A, \\\"B\\\"\",\"value\":\"1\",\"state\":\"Ok\"}]");
}

TEST(Json_summary, StringsAreEscaped) {
    EXPECT_EQ(json_string("C:\\fw \"new\".hex\n"), "\"C:\\\\fw \\\"new\\\".hex\\u000A\"");
    EXPECT_EQ(json_string("TEPLOTA ZÓNA"), "\"TEPLOTA ZÓNA\"");
    EXPECT_EQ(hex_address(0xB234), "0x0000B234");
}

// Where an operation stopped: the unanswered block, or after Cancel the block that would have gone next.
TEST(Console_progress, StopsAtTheBlockLeftOrTheOneThatWouldHaveGoneNext) {
    bool cancel = false;
    Console_progress progress(nullptr, false, [&] { return cancel; });
    progress.begin("write", 0xA000);
    progress.show("", 0x1000, true);
    EXPECT_EQ(progress.stopped_at(), 0xA000u);
    progress.update(0x1000);
    progress.update(0x0F00);
    progress.update(0x0F00); // sent again after a time-out
    EXPECT_EQ(progress.blocks(), 2u);
    EXPECT_EQ(progress.stopped_at(), 0xA100u) << "aborted: the block left unanswered";
    cancel = true;
    EXPECT_TRUE(progress.cancel_requested());
    EXPECT_FALSE(progress.cancel_requested()) << "the query consumes it";
    EXPECT_TRUE(progress.cancelled());
    EXPECT_EQ(progress.stopped_at(), 0xA200u);
}

// The address on the progress line is the last one done, so the last line ends where the summary's range
// ends (0x0000A2FE), not one past it.
TEST(Console_progress, TheLineShowsTheLastAddressDoneInclusive) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Console_progress progress(out, false, [] { return false; });
    progress.begin("write", 0xA000);
    progress.show("", 0x2FF, true);
    for (const std::uint32_t remaining : {0x2FFu, 0x1FFu, 0xFFu})
        progress.update(remaining);
    progress.finish(true);
    std::rewind(out);
    std::string text;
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
