/*
 * Checks how parse_options turns a list of arguments and a ports folder from the environment into
 * either filled options or an error text, and which port names valid_port_name accepts. The folder
 * is handed in as a plain argument, so each case picks its own, and a null pointer plays the
 * variable that is not set. An empty error marks success.
 */
#include "tools/miv_sim/Sim_options.h"

#include <gtest/gtest.h>

namespace ovex::sim {
namespace {

using namespace std::chrono_literals;

// The default folder lets a test about other switches leave it out; without one the parser reports
// an error, as the first refused case shows.
Options_result parse(std::vector<std::string> args, const char* env = "/env/ports") {
    return parse_options(args, env);
}

// One command line mixes both spellings of a value, as the next argument and after an equals sign
// (--port=COM7, --corrupt-every=6), so both have to work side by side.
TEST(Sim_options, every_switch_reaches_the_config) {
    const Options_result r = parse({"--ports-dir",
                                    "/tmp/p",
                                    "--port=COM7",
                                    "--load",
                                    "in.bin",
                                    "--save",
                                    "out.bin",
                                    "--echo",
                                    "HELLO",
                                    "--scheme",
                                    "5",
                                    "--text-every",
                                    "0",
                                    "--address",
                                    "000102030405060708090a0b0c0d0eFF",
                                    "--silent",
                                    "--pings-only",
                                    "--drop-every",
                                    "4",
                                    "--corrupt-every=6",
                                    "--garbage",
                                    "9",
                                    "--bad-write-status",
                                    "--throttle",
                                    "--text-flood",
                                    "18",
                                    "--dynamics",
                                    "--hang-up-after",
                                    "30",
                                    "--quiet"});
    // Stops here on an error, since the checks below would only add noise.
    ASSERT_EQ(r.error, "");
    const Sim_options& o = r.options;
    EXPECT_EQ(o.ports_dir, "/tmp/p");
    EXPECT_EQ(o.port_name, "COM7");
    EXPECT_EQ(o.load_file, "in.bin");
    EXPECT_EQ(o.save_file, "out.bin");
    EXPECT_EQ(o.config.echo_text, "HELLO");
    EXPECT_EQ(o.config.scheme, 5);
    // Zero differs from the default of 30 seconds, so a switch that was ignored would show.
    EXPECT_EQ(o.config.text_every, 0s);
    // Two hex digits make one byte, in either case: 0e gives 14 and FF gives 255, so 32 digits
    // fill the 16 bytes.
    EXPECT_EQ(o.config.address, (Sim_address{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF}));
    EXPECT_TRUE(o.config.faults.silent);
    EXPECT_TRUE(o.config.faults.pings_only);
    EXPECT_EQ(o.config.faults.drop_every, 4u);
    EXPECT_EQ(o.config.faults.corrupt_every, 6u);
    EXPECT_EQ(o.config.faults.garbage, 9u);
    EXPECT_TRUE(o.config.faults.bad_write_status);
    EXPECT_TRUE(o.config.faults.throttle);
    // A single --throttle has to set two flags, one for each direction.
    EXPECT_TRUE(o.config.faults.throttle_receive) << "the line is throttled both ways";
    EXPECT_EQ(o.config.faults.text_flood, 18u);
    EXPECT_TRUE(o.config.dynamics);
    EXPECT_EQ(o.config.faults.hang_up_after, 30s);
    EXPECT_TRUE(o.quiet);
}

TEST(Sim_options, defaults_take_the_ports_folder_from_the_environment) {
    const Options_result r = parse({});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.ports_dir, "/env/ports");
    EXPECT_EQ(r.options.port_name, "");
    EXPECT_FALSE(r.options.config.faults.silent);
    EXPECT_FALSE(r.options.config.faults.pings_only);
    EXPECT_FALSE(r.options.config.dynamics);
    EXPECT_EQ(r.options.config.text_every, 30s);
    // A folder on the command line wins over the one from the environment.
    EXPECT_EQ(parse({"--ports-dir", "/mine"}).options.ports_dir, "/mine");
}

struct Bad_case {
    std::vector<std::string> args;
    const char* env;
    std::string error;
};

// Numbers are refused just past a limit (1001, 256, 32768) as well as for a sign or a letter. An
// error about a value names the switch and repeats the value as typed. A switch that takes no
// value is unknown when written with an equals sign, as --silent=1 is.
TEST(Sim_options, refuses_what_it_cannot_use) {
    const std::vector<Bad_case> cases{
        {{}, nullptr, "no ports folder: set OVEX_PORTS_DIR or give --ports-dir"},
        {{"--frobnicate"}, "/p", "unknown option --frobnicate"},
        {{"--drop-every"}, "/p", "--drop-every needs a value"},
        {{"--drop-every", "x"}, "/p", "bad value for --drop-every: x"},
        {{"--drop-every", "-1"}, "/p", "bad value for --drop-every: -1"},
        {{"--garbage", "1001"}, "/p", "bad value for --garbage: 1001"},
        {{"--text-flood", "256"}, "/p", "bad value for --text-flood: 256"},
        {{"--scheme", "32768"}, "/p", "bad value for --scheme: 32768"},
        {{"--port", "COM100"}, "/p", "bad value for --port: COM100"},
        {{"--port", "COM07"}, "/p", "bad value for --port: COM07"},
        {{"--port", "/dev/ttyS0"}, "/p", "bad value for --port: /dev/ttyS0"},
        {{"--address", "0011"}, "/p", "bad value for --address: 0011"},
        {{"--echo", std::string(256, 'e')}, "/p", "bad value for --echo: " + std::string(256, 'e')},
        {{"--silent=1"}, "/p", "unknown option --silent=1"},
    };
    // The first argument is printed with a failure to tell the cases apart; the case without
    // arguments prints an empty string.
    for (const Bad_case& c : cases)
        EXPECT_EQ(parse_options(c.args, c.env).error, c.error)
            << (c.args.empty() ? std::string() : c.args[0]);
}

// The null folder that is an error for an ordinary run must not get in the way of asking for help.
TEST(Sim_options, help_needs_no_ports_folder) {
    const Options_result r = parse({"--help"}, nullptr);
    EXPECT_TRUE(r.options.help);
    EXPECT_EQ(r.error, "");
    EXPECT_NE(std::string(help_text()).find("--hang-up-after"), std::string::npos);
}

// A good name is COM in capitals and a number from 0 to 99 without a leading zero, with nothing
// before or after it.
TEST(Sim_options, port_names_as_the_terminal_knows_them) {
    for (const char* good : {"COM0", "COM1", "COM9", "COM10", "COM99"})
        EXPECT_TRUE(valid_port_name(good)) << good;
    for (const char* bad : {"COM", "COM00", "COM01", "COM100", "com1", "COM-1", "COM1 ", "XCOM1"})
        EXPECT_FALSE(valid_port_name(bad)) << bad;
}

} // namespace
} // namespace ovex::sim
