#include "serial/Tserial_event.h"
#include "support/watcher_recorder.h"
#include "tests/serial/pty_ports.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace ovex {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::counting_bytes;
using test::eventually;

class WatcherOnPty : public testing::Test {
protected:
    WatcherOnPty() { ports_.publish("COM7", pty_.port_path()); }

    int open_com7() { return watcher_.open_device("COM7", 115200, 0, 8); }

    void post(const Bytes& bytes) {
        watcher_.post_write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // Waits until the peer has sent bytes and they are all in the ring.
    Bytes round_trip(test::Pty& pty, const Bytes& bytes) {
        pty.peer_write(bytes);
        eventually([&] { return recorder_.ring.count() >= bytes.size(); });
        return recorder_.take_all();
    }

    test::Ports_dir ports_;
    test::Pty pty_;
    test::Watcher_recorder recorder_;
    Tserial_event watcher_{&test::Watcher_recorder::notify, &recorder_};
};

TEST_F(WatcherOnPty, OpensAndConfiguresTheLine) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_TRUE(eventually([&] { return recorder_.started == 1; }));
    EXPECT_EQ(watcher_.running, 1);
    EXPECT_EQ(watcher_.device_name, (ports_.path() / "COM7").string());
    EXPECT_EQ(watcher_.baud_rate, 115200u);

    termios line{};
    ASSERT_EQ(::tcgetattr(pty_.port_side(), &line), 0);
    EXPECT_EQ(::cfgetispeed(&line), B115200);
    EXPECT_EQ(::cfgetospeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);

    int exclusive = 0;
    ASSERT_EQ(::ioctl(pty_.port_side(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    watcher_.stop();
    ASSERT_EQ(::ioctl(pty_.port_side(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the port is given back for others to open";
}

TEST_F(WatcherOnPty, PeerBytesArriveInOrder) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    const Bytes sent = counting_bytes(700, 3);
    pty_.peer_write(Bytes(sent.begin(), sent.begin() + 1));
    pty_.peer_write(Bytes(sent.begin() + 1, sent.begin() + 300));
    pty_.peer_write(Bytes(sent.begin() + 300, sent.end()));

    ASSERT_TRUE(eventually([&] { return recorder_.ring.count() == sent.size(); }));
    EXPECT_EQ(recorder_.take_all(), sent);
}

TEST_F(WatcherOnPty, BlockOf1023BytesArrivesWhole) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    const Bytes block = counting_bytes(1023, 9);
    post(block);

    EXPECT_EQ(pty_.peer_read(block.size()), block);
    EXPECT_TRUE(eventually([&] { return recorder_.writes_done == 1; }));
    EXPECT_EQ(watcher_.write_busy, 0);
}

// A refused block leaves nothing behind: the next block accepted is the first thing the peer sees.
TEST_F(WatcherOnPty, RefusedBlocksLeaveNoTrace) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    const Bytes big = counting_bytes(1024, 0);
    const Bytes huge = counting_bytes(5000, 0);
    watcher_.post_write(big.data(), 1024);
    watcher_.post_write(huge.data(), 5000);
    watcher_.post_write(big.data(), 0);
    watcher_.post_write(nullptr, 5);
    EXPECT_EQ(watcher_.write_busy, 0);

    const Bytes marker{0xA5, 0x5A, 0x01};
    post(marker);
    EXPECT_EQ(pty_.peer_read(marker.size()), marker);
}

// Output stopped on the line keeps the first block in the device, so the second comes while it is still
// being written.
TEST_F(WatcherOnPty, SecondBlockWhileTheFirstIsBeingWrittenIsRefused) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_EQ(::tcflow(pty_.port_side(), TCOOFF), 0);
    const Bytes first = counting_bytes(1023, 1);
    const Bytes second(10, 0xEE);
    post(first);
    post(second);
    EXPECT_EQ(watcher_.write_busy, 1);
    EXPECT_EQ(recorder_.writes_done, 0);

    ASSERT_EQ(::tcflow(pty_.port_side(), TCOON), 0);
    EXPECT_EQ(pty_.peer_read(first.size()), first);
    ASSERT_TRUE(eventually([&] { return watcher_.write_busy == 0; }));

    const Bytes third{0x10, 0x20};
    post(third);
    EXPECT_EQ(pty_.peer_read(third.size()), third) << "the refused block would come first";
    EXPECT_TRUE(eventually([&] { return recorder_.writes_done == 2; }));
}

// A block taken while no thread runs waits for the next thread; nothing else is taken meanwhile.
TEST_F(WatcherOnPty, BlockTakenWhileIdleIsWrittenByTheNextThread) {
    const Bytes waiting{1, 2, 3, 4, 5};
    post(waiting);
    post(Bytes{9, 9});
    EXPECT_EQ(watcher_.write_busy, 1);

    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(pty_.peer_read(waiting.size()), waiting);
    ASSERT_TRUE(eventually([&] { return watcher_.write_busy == 0; }));

    post(Bytes{7});
    EXPECT_EQ(pty_.peer_read(1), Bytes{7});
}

struct Absent_case {
    const char* label;
    const char* name; // nullptr: no name given
    int result;
};

void PrintTo(const Absent_case& c, std::ostream* out) {
    *out << c.label << " -> " << c.result;
}

class WatcherOpenFails : public WatcherOnPty, public testing::WithParamInterface<Absent_case> {};

TEST_P(WatcherOpenFails, ReturnsItsCodeAndStartsNoThread) {
    // Names that are no port name, all leading to the live pty one way or another.
    ports_.publish("COM007", pty_.port_path());
    ports_.publish("COM100", pty_.port_path());
    std::filesystem::create_symlink(pty_.port_path(), ports_.root() / "x");
    const std::string name = GetParam().name == nullptr ? "" : GetParam().name;
    const char* given = GetParam().name == nullptr ? nullptr
                        : name == "<pty>"          ? pty_.port_path().c_str()
                                                   : name.c_str();

    EXPECT_EQ(watcher_.open_device(given, 115200, 0, 8), GetParam().result);
    EXPECT_EQ(watcher_.running, 0);

    const auto before = std::chrono::steady_clock::now();
    watcher_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(recorder_.started, 0);

    // The pty was not taken: a proper open of it still works afterwards.
    EXPECT_EQ(open_com7(), Tserial_event::opened);
}

INSTANTIATE_TEST_SUITE_P(Table, WatcherOpenFails,
                         testing::Values(Absent_case{"unpublished", "COM5", Tserial_event::open_failed},
                                         Absent_case{"unmapped", "COM0", Tserial_event::open_failed},
                                         Absent_case{"leading_zero", "COM007", Tserial_event::open_failed},
                                         Absent_case{"above_99", "COM100", Tserial_event::open_failed},
                                         Absent_case{"up_a_folder", "../x", Tserial_event::open_failed},
                                         Absent_case{"device_path", "<pty>", Tserial_event::open_failed},
                                         Absent_case{"empty_name", "", Tserial_event::no_name},
                                         Absent_case{"no_name", nullptr, Tserial_event::no_name}),
                         [](const testing::TestParamInfo<Absent_case>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(WatcherOnPty, StopOnIdleWatcherReturnsAtOnce) {
    const auto before = std::chrono::steady_clock::now();
    watcher_.stop();
    watcher_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(recorder_.stopped, 0);
}

TEST_F(WatcherOnPty, StopEndsTheThreadAndAnotherPortOpens) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_EQ(round_trip(pty_, Bytes{1, 2}), (Bytes{1, 2}));

    watcher_.stop();
    EXPECT_EQ(watcher_.running, 0);
    EXPECT_EQ(recorder_.stopped, 1);

    test::Pty other;
    ports_.publish("COM8", other.port_path());
    ASSERT_EQ(watcher_.open_device("COM8", 115200, 0, 8), Tserial_event::opened);
    EXPECT_EQ(round_trip(other, Bytes{3, 4, 5}), (Bytes{3, 4, 5}));
    EXPECT_EQ(recorder_.started, 2);
}

// A USB adapter pulled out: the thread ends by itself with stopped, and the port can be opened anew.
TEST_F(WatcherOnPty, HangUpEndsTheThreadWithStopped) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_TRUE(eventually([&] { return recorder_.started == 1; }));

    pty_.hang_up();
    ASSERT_TRUE(eventually([&] { return recorder_.stopped == 1; }));
    EXPECT_EQ(watcher_.running, 0);

    const auto before = std::chrono::steady_clock::now();
    watcher_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);

    test::Pty replacement;
    ports_.publish("COM7", replacement.port_path());
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(round_trip(replacement, Bytes{0x42}), Bytes{0x42});
}

// A hang-up while a block waits to be written must not leave every later block refused. Whether the thread
// had started that write before it saw the hang-up is not known here: if it had, the block is lost with the
// port; if not, it waits for the next thread like any block taken while idle.
TEST_F(WatcherOnPty, HangUpWithABlockPendingDoesNotBlockLaterWrites) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_EQ(::tcflow(pty_.port_side(), TCOOFF), 0);
    const Bytes old_block = counting_bytes(500);
    post(old_block);
    pty_.hang_up();
    ASSERT_TRUE(eventually([&] { return recorder_.stopped == 1; }));

    test::Pty replacement;
    ports_.publish("COM7", replacement.port_path());
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_TRUE(eventually([&] { return watcher_.write_busy == 0; }));
    const Bytes marker{0x61, 0x62};
    post(marker);

    Bytes got = replacement.peer_read(marker.size());
    if (got != marker) {
        const Bytes rest = replacement.peer_read(old_block.size());
        got.insert(got.end(), rest.begin(), rest.end());
        Bytes expected = old_block;
        expected.insert(expected.end(), marker.begin(), marker.end());
        EXPECT_EQ(got, expected);
    }
}

} // namespace
} // namespace ovex
