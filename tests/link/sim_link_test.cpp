// Link manager timings, counted in ticks, against the simulated controller over a real pseudo-terminal.
#include "tests/link/sim_link_fixture.h"

#include <algorithm>

namespace ovex::test {
namespace {

// The events of tick 1 when the configured COM7 is present. The list is built before the probe and
// again after it succeeds, ahead of the selection.
const std::vector<Event> builds_and_selects_com7{{1, "clear"}, {1, "build"}, {1, "probe COM7"},
                                                 {1, "clear"}, {1, "build"}, {1, "select COM7"}};

// One row of the start table. The opens flag picks which half of the test body runs: a connection
// checked on tick 3, or a long wait during which nothing may reach the controller.
struct Start_case {
    const char* name;
    std::string settings;
    std::vector<Event> first_three_ticks;
    bool opens;
};

// googletest finds this overload by argument lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Start_case& start, std::ostream* out) {
    *out << start.name;
}

std::vector<Event> joined(std::vector<Event> events, const std::vector<Event>& more) {
    events.insert(events.end(), more.begin(), more.end());
    return events;
}

class LinkOnSimStart : public LinkOnSim, public testing::WithParamInterface<Start_case> {};

TEST_P(LinkOnSimStart, FirstTicksFollowTheSettings) {
    const Start_case& start_case = GetParam();
    start(start_case.settings);

    run_to(3);
    EXPECT_EQ(take_events(), start_case.first_three_ticks);
    EXPECT_EQ(box_.items, std::vector<std::string>{"COM7"}) << "the list holds the simulator's port";
    EXPECT_EQ(serial_.is_open(), start_case.opens);

    if (start_case.opens) {
        EXPECT_EQ(engine_.stats().frames_received, 1u) << "the P_ECHO of tick 3 reached the controller";
        EXPECT_EQ(settings_->ReadString("com", "com", ""), "COM7");
        EXPECT_TRUE(settings_->ReadBool("com", "open", false));
        return;
    }
    // The first three ticks were taken out above, so what is left may hold probes and nothing
    // else. With open=0 an empty list passes as well.
    run_to(200);
    for (const Event& event : take_events())
        EXPECT_TRUE(event.what.starts_with("probe ")) << event;
    EXPECT_FALSE(serial_.is_open());
    EXPECT_EQ(engine_.stats().frames_received, 0u);
    // Zero frames alone would still allow stray bytes that never formed a frame; the skipped byte
    // count and the empty log rule those out.
    EXPECT_EQ(engine_.parser_counts().skipped_bytes, 0u);
    EXPECT_TRUE(engine_.take_log().empty()) << "nothing reached the controller";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LinkOnSimStart,
    testing::Values(
        Start_case{"no_settings_file",
                   "",
                   {{1, "clear"}, {1, "build"}, {1, "probe "}, {2, "probe "}, {3, "probe "}},
                   false},
        Start_case{"present_port_opens_on_the_second_step", "[com]\ncom=COM7\n",
                   joined(builds_and_selects_com7, {{2, "open 115200"}, {3, "send 3"}}), true},
        Start_case{"open_0_never_opens", "[com]\ncom=COM7\nopen=0\n", builds_and_selects_com7, false},
        Start_case{"absent_port_is_probed_every_tick",
                   "[com]\ncom=COM8\n",
                   {{1, "clear"}, {1, "build"}, {1, "probe COM8"}, {2, "probe COM8"}, {3, "probe COM8"}},
                   false}),
    [](const testing::TestParamInfo<Start_case>& info) { return std::string(info.param.name); });

TEST_F(LinkOnSim, FirstStartWithoutSettingsOpensThePortTheUserPicks) {
    start();
    run_to(2);
    take_events();

    link_->select_port("COM7", 115200);
    run_to(4);

    EXPECT_EQ(take_events(), (std::vector<Event>{{2, "select COM7"}, {3, "open 115200"}, {4, "send 3"}}));
    EXPECT_EQ(engine_.stats().frames_received, 1u);
    EXPECT_EQ(box_.selected, 0);
    ASSERT_TRUE(settings_->UpdateFile());
    // A second Tini_file reads the values back, so they must come from the disk and not from the
    // memory of the first.
    const Tini_file written(settings_path_.string());
    EXPECT_EQ(written.ReadString("com", "com", ""), "COM7");
    EXPECT_TRUE(written.ReadBool("com", "open", false));
}

TEST_F(LinkOnSim, ConfiguredPortIsSelectedOnTheTickItAppears) {
    start("[com]\ncom=COM8\n");
    run_to(2);
    take_events();

    // COM8 appears between ticks 2 and 3, so the probe on tick 3 is the first to succeed, and the
    // rebuild and the selection follow in the same step.
    move_sim_to("COM8");
    run_to(5);

    EXPECT_EQ(take_events(), (std::vector<Event>{{3, "probe COM8"},
                                                 {3, "clear"},
                                                 {3, "build"},
                                                 {3, "select COM8"},
                                                 {4, "open 115200"},
                                                 {5, "send 3"}}));
    EXPECT_EQ(box_.items, std::vector<std::string>{"COM8"});
    EXPECT_EQ(engine_.stats().frames_received, 1u);
}

TEST_F(LinkOnSim, SilentControllerIsClosedOnThe50thTickInState1AndReopenedOnThe51st) {
    engine_.faults().silent = true;
    start("[com]\ncom=COM7\n");
    run_to(2); // open: tick 3 is the first in state 1
    take_events();

    // Tick 3 plus 49 gives the close on 52, then the port opens on 53 and sends on 54. The second
    // round closes on 103 and reopens on 104, so tick 105 sends the third frame counted below.
    run_to(105);

    EXPECT_EQ(take_events(), silent_controller_events);
    EXPECT_EQ(engine_.stats().frames_received, 3u);
    EXPECT_TRUE(received_frames().empty());
    EXPECT_EQ(settings_->ReadString("com", "com", ""), "COM7");
}

// The period is 53 ticks: 51 from a recognised answer to the next request, and 2 more until its
// answer is recognised, as in 5, 56, 58, 109.
TEST_F(LinkOnSim, AnsweringControllerGetsAKeepAlive51TicksAfterEachAnswer) {
    start("[com]\ncom=COM7\n");
    run_to(2);
    take_events();

    // An answer needs two ticks to be recognised: hunting, then length known.
    run_to(170);
    EXPECT_EQ(take_events(), (std::vector<Event>{{3, "send 3"},
                                                 {5, "recv 4"},
                                                 {56, "send 1"},
                                                 {58, "recv 2"},
                                                 {109, "send 1"},
                                                 {111, "recv 2"},
                                                 {162, "send 1"},
                                                 {164, "recv 2"}}));
    EXPECT_EQ(received_frames(), (std::vector<Bytes>{sim_echo_answer(), sim_ping_answer(), sim_ping_answer(),
                                                     sim_ping_answer()}));
    EXPECT_EQ(link_->echo(), sim_echo_text);
    EXPECT_EQ(std::vector<std::uint8_t>(link_->address.begin(), link_->address.end()),
              std::vector<std::uint8_t>(sim::default_address.begin(), sim::default_address.end()));

    // Silent from here: two more keep-alives, the close on the 150th tick after the last answer, and the new
    // connection has no echo text yet.
    engine_.faults().silent = true;
    // Counted from the answer on tick 164: 164 + 51 = 215 is the first keep-alive, the second
    // follows 50 ticks later on 265, and 164 + 150 = 314 is the close.
    run_to(316);
    EXPECT_EQ(take_events(),
              (std::vector<Event>{
                  {215, "send 1"}, {265, "send 1"}, {314, "close"}, {315, "open 115200"}, {316, "send 3"}}));
}

TEST_F(LinkOnSim, PortStateTextCarriesTheEchoTextOfTheCurrentConnection) {
    struct Sample {
        int tick;
        std::string text;
    };
    // The ticks must ascend, because run_to() only moves forward. The answer to tick 3 is buffered
    // by the end of that tick but recognised on 5. With no later answer the close comes 150 ticks
    // on, at 155; the old text outlives that close and goes with the reopening on 156.
    const std::vector<Sample> samples{
        {1, "COM7 close  "},
        {2, "COM7 open  "},
        {4, "COM7 open  "},
        {5, "COM7 open  MIV-SIM 1.0"}, // the controller falls silent after this tick
        {154, "COM7 open  MIV-SIM 1.0"},
        {155, "COM7 close  MIV-SIM 1.0"},
        {156, "COM7 open  "},
    };
    start("[com]\ncom=COM7\n");
    for (const Sample& sample : samples) {
        run_to(sample.tick);
        EXPECT_EQ(link_->port_state_text(), sample.text) << "after tick " << sample.tick;
        // Set after the check and before tick 6, so the keep-alive due on tick 56 gets no answer.
        if (sample.tick == 5)
            engine_.faults().silent = true;
    }
}

} // namespace
} // namespace ovex::test
