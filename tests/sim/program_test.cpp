// The miv-sim program as a terminal meets it: a COMn entry in a ports folder that leads to a pseudo-terminal.
#include "tests/sim/sim_process.h"
#include "tests/sim/wire.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace ovex::sim::test {
namespace {

using ovex::test::read_file;
using ovex::test::Temp_dir;
using ovex::test::write_file;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls the condition about once a millisecond. It is tested before the clock, and once more after
// the deadline, so a condition that came true during the last sleep still counts.
template <class Condition> bool within(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A live entry: a link whose target exists.
bool published(const fs::path& entry) {
    // The error_code overloads report a missing entry as false instead of throwing, which matters
    // because this is polled before the program has made the link.
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(entry, error)) && fs::exists(entry, error);
}

// Looks at the entry itself without following it, so a dangling link still counts as present.
// Being absent is therefore stricter than not being published.
bool absent(const fs::path& entry) {
    std::error_code error;
    return !fs::exists(fs::symlink_status(entry, error));
}

// The terminal's end, opened the plain POSIX way.
class Port {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK keeps a read from waiting for ever.
    explicit Port(const fs::path& entry) : fd_(::open(entry.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios line{};
        // Raw mode is needed for binary frames: a terminal's default settings would echo bytes,
        // translate line ends and hold input back until a newline.
        if (fd_ >= 0 && ::tcgetattr(fd_, &line) == 0) {
            ::cfmakeraw(&line);
            ::tcsetattr(fd_, TCSANOW, &line);
        }
    }
    ~Port() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool is_open() const { return fd_ >= 0; }

    void send(const Bytes& bytes) {
        // A short write fails the test too. ASSERT_EQ only returns from send, so the caller
        // carries on to its next check.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Up to count bytes, whatever has come by the deadline.
    Bytes receive(std::size_t count, std::chrono::milliseconds limit = 10s) {
        Bytes got;
        const auto deadline = Clock::now() + limit;
        while (got.size() < count && Clock::now() < deadline) {
            // Waits at most 10 ms at a time so that the deadline is looked at regularly.
            pollfd port{fd_, POLLIN, 0};
            if (::poll(&port, 1, 10) <= 0 || (port.revents & POLLIN) == 0)
                continue;
            std::uint8_t chunk[512];
            // Asks for no more than is still missing, so the start of a following frame stays on
            // the line for the next call.
            const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, count - got.size()));
            if (n > 0)
                got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
    // The line went dead: poll reports a hang-up, or a read ends or fails.
    bool hung_up() {
        pollfd port{fd_, POLLIN, 0};
        // Silence for 10 ms means the line is still up, so callers repeat this through within.
        if (::poll(&port, 1, 10) <= 0)
            return false;
        if ((port.revents & (POLLHUP | POLLERR)) != 0)
            return true;
        // On a live line this read takes a byte away, so it should not be mixed with receive when
        // the data matters.
        std::uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        // EAGAIN only says that nothing is there yet. Any other failure counts as a dead line,
        // such as the EIO Linux gives once the other end of a pseudo-terminal is closed.
        return n == 0 || (n < 0 && errno != EAGAIN);
    }

private:
    int fd_;
};

// Gives each test its own temporary folder, since the framework builds a new fixture object for
// every test.
class Sim_program : public ::testing::Test {
protected:
    fs::path ports() const { return dir_ / "ports"; }
    fs::path out() const { return dir_ / "out.txt"; }
    fs::path path(const std::string& name) const { return dir_ / name; }

private:
    Temp_dir dir_;
};

TEST_F(Sim_program, answers_a_ping_on_its_published_port_and_removes_it_on_sigterm) {
    fs::create_directories(ports());
    fs::create_symlink("/nonexistent/device", ports() / "COM7"); // left by a killed run
    // Text frames are turned off so that nothing unasked for lands between the answers compared
    // below.
    Sim_process sim(out(), {"--ports-dir", ports().string(), "--port", "COM7", "--text-every", "0", "--save",
                            path("memory.bin").string()});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(within(10s, [&] { return published(ports() / "COM7"); })) << read_file(out());

    Port port(ports() / "COM7");
    ASSERT_TRUE(port.is_open());
    port.send(wire_frame(1, {}, zero_address));
    // Length 0x0017 is 23, for a frame without data; then come command 2 and the simulator's
    // address. The bytes before the checksum add up to 0x031C, and 0xFFFF - 0x031C is 0xFCE3.
    const Bytes ping_answer{0x28, 0x93, 0x00, 0x17, 0x02, 0x4D, 0x49, 0x56, 0x2D, 0x53, 0x49, 0x4D,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0xFC, 0xE3};
    EXPECT_EQ(port.receive(ping_answer.size()), ping_answer);

    // A block written over the line is in the memory file saved at the end.
    port.send(wire_frame(7, block_record(4, 0x100, Bytes{0xDE, 0xAD, 0xBE, 0xEF}), zero_address));
    // The expected answer repeats the length and address of the request and turns its status from
    // 0 to 1, without sending the data back.
    Bytes status;
    put_le32(status, 4);
    put_le32(status, 0x100);
    put_le32(status, 1);
    EXPECT_EQ(port.receive(23 + 12), wire_frame(8, status));

    sim.signal(SIGTERM);
    // Waiting for the exit comes first, because the memory file and the printed log are read only
    // once the program has finished writing them.
    EXPECT_EQ(sim.exit_code(), 0) << read_file(out());
    EXPECT_TRUE(absent(ports() / "COM7"));
    const std::string memory = read_file(path("memory.bin"));
    ASSERT_EQ(memory.size(), 0x100000u);
    // The slice starts one byte before the block at 0x100 and ends one byte after it, so the two
    // FF bytes show that its neighbours were left untouched.
    EXPECT_EQ(memory.substr(0xFF, 6), std::string("\xFF\xDE\xAD\xBE\xEF\xFF", 6));
    const std::string printed = read_file(out());
    EXPECT_NE(printed.find("<- P_PING\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> P_PING_A\n"), std::string::npos) << printed;
}

// OVEX_PORTS_DIR names the folder; a live COM0 is left alone and COM1 is taken; SIGINT ends it cleanly.
TEST_F(Sim_program, takes_the_first_free_name_in_the_environments_folder) {
    fs::create_directories(ports());
    // The target /dev/null exists, so this entry counts as live, unlike the dangling COM7 link
    // above, which may be replaced.
    fs::create_symlink("/dev/null", ports() / "COM0");
    Sim_process sim(out(), {"--quiet"}, {"OVEX_PORTS_DIR=" + ports().string()});
    ASSERT_TRUE(within(10s, [&] { return published(ports() / "COM1"); })) << read_file(out());
    EXPECT_EQ(fs::read_symlink(ports() / "COM0"), "/dev/null");

    Port port(ports() / "COM1");
    port.send(wire_frame(3, {}, zero_address, 4));
    // 23 bytes of framing, 1 for the sequence number and 12 for the text: 11 characters and the
    // closing zero. The answer carries the request's sequence number 4.
    EXPECT_EQ(port.receive(23 + 1 + 12), wire_frame(4, text_bytes("MIV-SIM 1.0"), sim_address, 4));

    sim.signal(SIGINT);
    EXPECT_EQ(sim.exit_code(), 0);
    EXPECT_TRUE(absent(ports() / "COM1"));
    // Checked again after the exit, since the clean-up may remove only the program's own link.
    EXPECT_EQ(fs::read_symlink(ports() / "COM0"), "/dev/null");
}

TEST_F(Sim_program, hang_up_fault_ends_the_line_and_the_program) {
    // The ports folder is not created beforehand, so the program has to make it.
    Sim_process sim(out(), {"--ports-dir", ports().string(), "--port", "COM3", "--hang-up-after", "1"});
    ASSERT_TRUE(within(10s, [&] { return published(ports() / "COM3"); })) << read_file(out());
    Port port(ports() / "COM3");
    ASSERT_TRUE(port.is_open());
    EXPECT_TRUE(within(10s, [&] { return port.hung_up(); }));
    // A hang-up that was asked for is a normal end, so the code is 0 and the link is removed as
    // after a signal.
    EXPECT_EQ(sim.exit_code(), 0);
    EXPECT_TRUE(absent(ports() / "COM3"));
}

TEST_F(Sim_program, refuses_bad_options_and_a_live_port_name) {
    // A bad command line ends with 2, while a port that cannot be taken ends with 1.
    Sim_process bad(out(), {"--ports-dir", ports().string(), "--drop-every", "x"});
    EXPECT_EQ(bad.exit_code(), 2);
    EXPECT_NE(read_file(out()).find("bad value for --drop-every"), std::string::npos);

    fs::create_directories(ports());
    fs::create_symlink("/dev/null", ports() / "COM5");
    // This run empties the same output file, so the message of the first run had to be read before
    // it starts.
    Sim_process taken(out(), {"--ports-dir", ports().string(), "--port", "COM5"});
    EXPECT_EQ(taken.exit_code(), 1);
    EXPECT_EQ(fs::read_symlink(ports() / "COM5"), "/dev/null");
}

TEST_F(Sim_program, help_lists_the_fault_switches) {
    Sim_process help(out(), {"--help"});
    EXPECT_EQ(help.exit_code(), 0);
    const std::string text = read_file(out());
    for (const char* option : {"--silent", "--drop-every", "--corrupt-every", "--garbage",
                               "--bad-write-status", "--throttle", "--hang-up-after", "--load", "--save"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

} // namespace
} // namespace ovex::sim::test
