// The terminal's link against the miv-sim program itself, as a technician would run the two side by side.
#include "tests/link/sim_link_fixture.h"
#include "tests/sim/sim_process.h"

#include <csignal>

namespace ovex::test {
namespace {

TEST(LinkOnSimProgram, ConnectsByItselfToTheConfiguredPortAndGetsTheEchoText) {
    Ports_dir ports;
    Temp_dir dir;
    sim::test::Sim_process sim(dir / "sim.txt",
                               {"--ports-dir", ports.path().string(), "--port", "COM7", "--text-every", "0"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(eventually([] { return serial::probe_port("COM7"); })) << read_file(dir / "sim.txt");

    write_file(dir / "OVEX.INI", "[com]\ncom=COM7\n");
    {
        Tini_file settings((dir / "OVEX.INI").string());
        serial port;
        Serial_link_port link_port(port);
        Recording_trace trace;
        Recording_counter counter;
        komunikace link(link_port, settings, trace, counter);

        // The program answers on its own time: after the tick that sends the P_ECHO, wait for the whole
        // answer before ticking on, so the answer is recognised on tick 5 as with the engine in-process.
        const std::size_t answer_size = sim_echo_answer().size();
        for (int tick = 1; tick <= 5; ++tick) {
            link.link_step();
            if (link.receive_step()) {
                std::uint8_t frame[300];
                link.trace_frame(frame, link.read_frame(frame), 1);
                link.frame_done();
            }
            if (tick == 3) {
                ASSERT_TRUE(eventually([&] { return port.rx_count() >= answer_size; }));
            }
        }

        ASSERT_EQ(trace.frames.size(), 2u);
        EXPECT_EQ(trace.frames[0].bytes, make_frame(3)) << "the P_ECHO of tick 3";
        EXPECT_EQ(trace.frames[1].bytes, sim_echo_answer());
        EXPECT_EQ(link.echo(), sim_echo_text);
        EXPECT_EQ(link.port_state_text(), "COM7 open  MIV-SIM 1.0");
        EXPECT_EQ(settings.ReadString("com", "com", ""), "COM7");
    }

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exit_code(), 0);
    const std::string printed = read_file(dir / "sim.txt");
    EXPECT_NE(printed.find("<- P_ECHO\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> P_ECHO_A \"MIV-SIM 1.0\""), std::string::npos) << printed;
}

} // namespace
} // namespace ovex::test
