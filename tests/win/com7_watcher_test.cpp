#include "serial/Tserial_event.h"
#include "support/watcher_recorder.h"
#include "tests/win/sim_answers.h"
#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ovex {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::eventually;
using test::make_frame;

const Bytes echo_frame = make_frame(3);
const Bytes ping_frame = make_frame(1);

Bytes repeated(const Bytes& bytes, int times) {
    Bytes all;
    for (int count = 0; count < times; ++count)
        all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

class WatcherOnCom7 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer_.started()) << peer_.why(); }
    // A failed test must not leave the watcher thread waiting for ever.
    ~WatcherOnCom7() override { recorder_.hold.store(false); }

    int open_com7() { return watcher_.open_device("COM7", 115200, 0, 8); }

    void post(const Bytes& bytes) {
        watcher_.post_write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // Takes bytes from the ring as they come, until count are there or the limit has passed.
    Bytes receive(std::size_t count, std::chrono::milliseconds limit = 10s) {
        Bytes got;
        eventually(
            [&] {
                const Bytes more = recorder_.take_all();
                got.insert(got.end(), more.begin(), more.end());
                return got.size() >= count;
            },
            limit);
        return got;
    }

    test::Sim_peer peer_;
    test::Watcher_recorder recorder_;
    Tserial_event watcher_{&test::Watcher_recorder::notify, &recorder_};
};

TEST_F(WatcherOnCom7, FrameGoesOutAndTheAnswerComesBack) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(watcher_.device_name, "\\\\.\\COM7");
    ASSERT_TRUE(eventually([&] { return recorder_.started == 1; }));
    EXPECT_EQ(watcher_.running, 1);

    post(echo_frame);
    EXPECT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());
    EXPECT_TRUE(eventually([&] { return recorder_.writes_done == 1; }));
    EXPECT_EQ(watcher_.write_busy, 0);
}

// 44 frames behind 11 bytes of line noise make the largest block taken; every frame must arrive whole for
// the controller to answer it, and the 44 answers (1540 bytes) come back in reads of what has come, not a
// read a byte.
TEST_F(WatcherOnCom7, BlockOf1023BytesArrivesWhole) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    Bytes block(11, 0x00);
    const Bytes frames = repeated(echo_frame, 44);
    block.insert(block.end(), frames.begin(), frames.end());
    ASSERT_EQ(block.size(), 1023u);

    post(block);
    EXPECT_EQ(watcher_.write_busy, 1);
    const Bytes expected = repeated(test::sim_echo_answer(), 44);
    EXPECT_EQ(receive(expected.size()), expected);
    EXPECT_LE(recorder_.reads, 44) << "at most a read for each answer";
    EXPECT_TRUE(eventually([&] { return recorder_.writes_done == 1; }));

    const Bytes too_big(1024, 0x28);
    post(too_big);
    EXPECT_EQ(watcher_.write_busy, 0) << "1024 bytes are refused";
}

// While the thread is held inside the write_done of a first frame it cannot start another write, so the
// next block stays under way when a third comes: the third (a ping) is refused and never reaches the
// controller.
TEST_F(WatcherOnCom7, BlockWhileAnotherIsUnderWayIsRefused) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    recorder_.hold.store(true);
    post(echo_frame);
    ASSERT_TRUE(eventually([&] { return recorder_.held.load(); }));
    EXPECT_EQ(watcher_.write_busy, 0);

    post(echo_frame);
    post(ping_frame);
    EXPECT_EQ(watcher_.write_busy, 1);
    recorder_.hold.store(false);
    ASSERT_TRUE(eventually([&] { return recorder_.writes_done == 2 && watcher_.write_busy == 0; }));

    post(echo_frame);
    const Bytes expected = repeated(test::sim_echo_answer(), 3);
    EXPECT_EQ(receive(expected.size()), expected) << "a ping answer would come before the third echo answer";
    EXPECT_TRUE(eventually([&] { return recorder_.writes_done == 3; }));
}

// A read is always under way; stop must cancel it, end the thread within its bound and give the port back.
TEST_F(WatcherOnCom7, StopEndsTheThreadInTimeAndThePortOpensAgain) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    post(echo_frame);
    ASSERT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());

    const auto before = std::chrono::steady_clock::now();
    watcher_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2000ms);
    EXPECT_EQ(watcher_.running, 0);
    EXPECT_EQ(recorder_.stopped, 1);

    ASSERT_EQ(open_com7(), Tserial_event::opened) << "the port was not closed";
    ASSERT_TRUE(eventually([&] { return watcher_.write_busy == 0; }));
    post(echo_frame);
    EXPECT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());
    EXPECT_EQ(recorder_.started, 2);
}

// Windows opens a port for one program at a time; under Wine a second one would get it too, and the two
// would split the controller's bytes. A second watcher is refused, the first one goes on undisturbed, and
// the port is the second one's once the first has stopped.
TEST_F(WatcherOnCom7, ASecondWatcherIsRefusedWhileThePortIsOpen) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    test::Watcher_recorder other_recorder;
    Tserial_event other(&test::Watcher_recorder::notify, &other_recorder);
    EXPECT_EQ(other.open_device("COM7", 115200, 0, 8), Tserial_event::open_failed);
    EXPECT_NE(other.open_error.find("another program"), std::string::npos) << other.open_error;
    EXPECT_EQ(other.running, 0);

    post(echo_frame);
    EXPECT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());
    watcher_.stop();
    ASSERT_EQ(other.open_device("COM7", 115200, 0, 8), Tserial_event::opened) << other.open_error;
    other.stop();
}

// What the controller sent to a program that has ended waits in the driver: a new port starts without it,
// so the first bytes read are the answer to the first frame sent.
TEST_F(WatcherOnCom7, BytesLeftInTheDriverByTheLastProgramAreNotRead) {
    HANDLE port =
        CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, echo_frame.data(), static_cast<DWORD>(echo_frame.size()), &written, nullptr));
    const auto held = [&] {
        COMSTAT status{};
        DWORD errors = 0;
        return ClearCommError(port, &errors, &status) && status.cbInQue >= test::sim_echo_answer().size();
    };
    ASSERT_TRUE(eventually(held)) << "the answer never reached the driver";
    CloseHandle(port);

    ASSERT_EQ(open_com7(), Tserial_event::opened);
    post(ping_frame);
    EXPECT_EQ(receive(test::sim_ping_answer().size()), test::sim_ping_answer());
}

// The controller's line going away fails the read under way: the thread ends by itself with stopped, and a
// new line on the same name opens.
TEST_F(WatcherOnCom7, PeerHangUpEndsTheThreadWithStopped) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    post(echo_frame);
    ASSERT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());

    ASSERT_TRUE(peer_.hang_up());
    ASSERT_TRUE(eventually([&] { return recorder_.stopped == 1; }));
    EXPECT_EQ(watcher_.running, 0);
    const auto before = std::chrono::steady_clock::now();
    watcher_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);

    test::Sim_peer replacement;
    ASSERT_TRUE(replacement.started()) << replacement.why();
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    post(echo_frame);
    EXPECT_EQ(receive(test::sim_echo_answer().size()), test::sim_echo_answer());
}

struct Line_case {
    const char* label;
    int parity;
    std::vector<const char*> flags; // as stty -a shows them
};

class WatcherLine : public WatcherOnCom7, public testing::WithParamInterface<Line_case> {};

// What the system made of the line parameters: the rate, one stop bit, the parity asked for and no flow
// control of either kind. A pseudo-terminal forces 8 data bits and clears parenb by itself, so the parity
// shows in parodd and in the input parity check only.
TEST_P(WatcherLine, SetsUpTheLineAsAsked) {
    ASSERT_EQ(watcher_.open_device("COM7", 115200, GetParam().parity, 8), Tserial_event::opened);
    std::string line = peer_.line_settings();
    ASSERT_NE(line, "");
    // One flag between two spaces, wherever stty broke its lines.
    std::replace(line.begin(), line.end(), '\n', ' ');
    line = " " + line + " ";
    EXPECT_NE(line.find("speed 115200 baud"), std::string::npos) << line;
    std::vector<const char*> flags{"-cstopb", "-crtscts", "-ixon", "-ixoff"};
    flags.insert(flags.end(), GetParam().flags.begin(), GetParam().flags.end());
    for (const char* flag : flags)
        EXPECT_NE(line.find(std::string(" ") + flag + " "), std::string::npos) << flag << " in " << line;
}

INSTANTIATE_TEST_SUITE_P(Table, WatcherLine,
                         testing::Values(Line_case{"none", 0, {"-parodd", "-inpck"}},
                                         Line_case{"odd", 1, {"parodd", "inpck"}},
                                         Line_case{"even", 2, {"-parodd", "inpck"}}),
                         [](const testing::TestParamInfo<Line_case>& info) {
                             return std::string(info.param.label);
                         });

struct Absent_case {
    const char* label;
    const char* name; // nullptr: no name given
    int result;
};

class WatcherOpenFails : public WatcherOnCom7, public testing::WithParamInterface<Absent_case> {};

// Names that are no port name never reach the system, so COM7's device is not taken by them.
TEST_P(WatcherOpenFails, ReturnsItsCodeAndStartsNoThread) {
    EXPECT_EQ(watcher_.open_device(GetParam().name, 115200, 0, 8), GetParam().result);
    EXPECT_EQ(watcher_.running, 0);
    watcher_.stop();
    EXPECT_EQ(recorder_.started, 0);
    EXPECT_EQ(open_com7(), Tserial_event::opened);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatcherOpenFails,
    testing::Values(Absent_case{"not_mapped", "COM42", Tserial_event::open_failed},
                    Absent_case{"leading_zero", "COM07", Tserial_event::open_failed},
                    Absent_case{"lower_case", "com7", Tserial_event::open_failed},
                    Absent_case{"device_path", "\\\\.\\COM7", Tserial_event::open_failed},
                    Absent_case{"empty_name", "", Tserial_event::no_name},
                    Absent_case{"no_name", nullptr, Tserial_event::no_name}),
    [](const testing::TestParamInfo<Absent_case>& info) { return std::string(info.param.label); });

} // namespace
} // namespace ovex
