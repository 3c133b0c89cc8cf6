// The terminal's link against the miv-sim program itself, as a technician would run the two side by side.
#include "tests/link/sim_link_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ovex::test {
namespace {

// One miv-sim run with its output in a file; stopped by its PID, and killed if a test leaves it running.
class Sim_program {
public:
    Sim_program(const std::filesystem::path& out, std::vector<std::string> args) {
        args.insert(args.begin(), MIV_SIM_PROGRAM);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sim_program() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Sim_program(const Sim_program&) = delete;
    Sim_program& operator=(const Sim_program&) = delete;

    bool started() const { return pid_ > 0; }
    // SIGTERM, then its exit code once it has ended; -1 when it does not end cleanly in time.
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        eventually([&] { return ended_ || (ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_); });
        return ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST(LinkOnSimProgram, ConnectsByItselfToTheConfiguredPortAndGetsTheEchoText) {
    Ports_dir ports;
    Temp_dir dir;
    Sim_program sim(dir / "sim.txt",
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

    EXPECT_EQ(sim.stop(), 0);
    const std::string printed = read_file(dir / "sim.txt");
    EXPECT_NE(printed.find("<- P_ECHO\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> P_ECHO_A \"MIV-SIM 1.0\""), std::string::npos) << printed;
}

} // namespace
} // namespace ovex::test
