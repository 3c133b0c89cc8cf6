#include "serial/Tserial_event.h"
#include "serial/Watcher_end.h"
#include "support/watcher_recorder.h"
#include "tests/serial/pty_ports.h"

#include <array>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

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

// Pieces, and bytes one a write, which the watcher gathers before it reads them.
TEST_F(WatcherOnPty, PeerBytesArriveInOrder) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    const Bytes sent = counting_bytes(900, 3);
    pty_.peer_write(Bytes(sent.begin(), sent.begin() + 1));
    pty_.peer_write(Bytes(sent.begin() + 1, sent.begin() + 300));
    for (auto byte = sent.begin() + 300; byte != sent.begin() + 500; ++byte)
        pty_.peer_write(Bytes{*byte});
    pty_.peer_write(Bytes(sent.begin() + 500, sent.end()));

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

// A block taken while no thread runs (before any port, or after the port went away) is never sent on the
// next port: that port starts with nothing pending and takes the next block at once.
TEST_F(WatcherOnPty, BlockTakenWhileNoThreadRunsIsDroppedByTheNextOpen) {
    const struct {
        const char* label;
        bool port_went_away;
    } cases[] = {{"before any port", false}, {"after a hang-up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::Pty pty;
        ports_.publish("COM7", pty.port_path());
        if (c.port_went_away) {
            ASSERT_EQ(open_com7(), Tserial_event::opened);
            pty.hang_up();
            ASSERT_TRUE(eventually([&] { return watcher_.running == 0; }));
            test::Pty replacement;
            ports_.publish("COM7", replacement.port_path());
        }
        const Bytes left_over = counting_bytes(300, 0x40);
        post(left_over);
        post(Bytes{9, 9});
        EXPECT_EQ(watcher_.write_busy, 1) << "taken while no thread runs, later ones refused";
        watcher_.stop();

        test::Pty next;
        ports_.publish("COM7", next.port_path());
        ASSERT_EQ(open_com7(), Tserial_event::opened);
        EXPECT_EQ(watcher_.write_busy, 0);
        const Bytes marker{0x28, 0x93, 0x00};
        post(marker);
        EXPECT_EQ(next.peer_read(marker.size()), marker) << "the left-over block would come first";
        EXPECT_TRUE(next.peer_read(1, 50ms).empty());
        watcher_.stop();
    }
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

// A hang-up while a block waits to be written must not leave every later block refused, nor send that block
// on the next port: whether the thread had started it or not, it is lost with the port.
TEST_F(WatcherOnPty, HangUpWithABlockPendingDoesNotBlockLaterWrites) {
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    ASSERT_EQ(::tcflow(pty_.port_side(), TCOOFF), 0);
    post(counting_bytes(500));
    pty_.hang_up();
    ASSERT_TRUE(eventually([&] { return recorder_.stopped == 1; }));

    test::Pty replacement;
    ports_.publish("COM7", replacement.port_path());
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(watcher_.write_busy, 0);
    const Bytes marker{0x61, 0x62};
    post(marker);
    EXPECT_EQ(replacement.peer_read(marker.size()), marker);
}

// Bytes that have arrived while the watcher was busy come in one read, not one read per byte; the ring's
// rules stay: nothing beyond its room is taken, and what does not fit is dropped, never what is unread.
TEST_F(WatcherOnPty, BytesThatHaveArrivedComeInOneRead) {
    const struct {
        const char* label;
        std::size_t sent;
        int most_reads;
    } cases[] = {{"within the ring", 700, 3}, {"beyond the ring", 1200, 1200 - 1023 + 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::Pty pty;
        ports_.publish("COM7", pty.port_path());
        recorder_.reads = 0;
        ASSERT_EQ(open_com7(), Tserial_event::opened);
        // Held in its write_done, the thread leaves the bytes on the line until they are all there.
        recorder_.hold = true;
        post(Bytes{1});
        ASSERT_TRUE(eventually([&] { return recorder_.held.load(); }));
        const Bytes sent = counting_bytes(c.sent, 5);
        pty.peer_write(sent);
        ASSERT_TRUE(eventually([&] {
            int waiting = 0;
            return ::ioctl(pty.port_side(), FIONREAD, &waiting) == 0 && waiting == static_cast<int>(c.sent);
        }));
        recorder_.hold = false;
        recorder_.held = false;

        const std::size_t kept = std::min<std::size_t>(c.sent, Rx_ring::size - 1);
        ASSERT_TRUE(eventually([&] { return recorder_.ring.count() == kept; }));
        ASSERT_TRUE(eventually([&] {
            int waiting = 0;
            return ::ioctl(pty.port_side(), FIONREAD, &waiting) == 0 && waiting == 0;
        }));
        EXPECT_EQ(recorder_.take_all(),
                  Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(kept)));
        EXPECT_LE(recorder_.reads, c.most_reads);
        watcher_.stop();
    }
}

// Another program that has the port open and holds the lock serial programs keep on a device they use, in
// a process of its own. It lets go when it ends.
class Other_program {
public:
    explicit Other_program(const std::string& device) {
        int ready[2] = {-1, -1};
        int release[2] = {-1, -1};
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &answer, 1);
            char ignored = 0;
            [[maybe_unused]] const ssize_t waited = ::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char answer = 0;
        locked_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~Other_program() { end(); }
    Other_program(const Other_program&) = delete;
    Other_program& operator=(const Other_program&) = delete;

    bool locked() const { return locked_; }
    void end() {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

// A port another program opened first (without TIOCEXCL, or as root, which it does not stop) is not shared:
// the open fails with 8, the port stays closed and untouched, and opens once the other program lets go.
TEST_F(WatcherOnPty, PortLockedByAnotherProgramIsNotOpened) {
    Other_program other(pty_.port_path());
    ASSERT_TRUE(other.locked());

    EXPECT_EQ(open_com7(), Tserial_event::open_failed);
    EXPECT_EQ(watcher_.running, 0);
    int exclusive = 0;
    ASSERT_EQ(::ioctl(pty_.port_side(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the other program's port is left as it was";
    // The pty hands bytes over to the port side a moment after the peer writes them.
    pty_.peer_write(Bytes{0x11, 0x22});
    EXPECT_TRUE(eventually([&] {
        int waiting = 0;
        return ::ioctl(pty_.port_side(), FIONREAD, &waiting) == 0 && waiting == 2;
    })) << "nothing was read from the other program's line";
    ::tcflush(pty_.port_side(), TCIFLUSH);

    other.end();
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(::flock(pty_.port_side(), LOCK_EX | LOCK_NB), -1) << "ours now: a later program is kept out";
    EXPECT_EQ(round_trip(pty_, Bytes{0x33}), Bytes{0x33});
    watcher_.stop();
    EXPECT_EQ(::flock(pty_.port_side(), LOCK_EX | LOCK_NB), 0) << "given back when closed";
    ::flock(pty_.port_side(), LOCK_UN);
}

// A watcher that will not end, held in its write_done as a driver that never completes a cancelled read holds
// it in the system. Its stop is waited out once; every open after that, one per service tick, fails with 8
// without waiting, and once the thread has ended the port opens again.
TEST_F(WatcherOnPty, ThreadThatOutlivesItsStopIsWaitedForOnce) {
    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    recorder_.hold = true;
    post(Bytes{1});
    ASSERT_TRUE(eventually([&] { return recorder_.held.load(); }));

    const auto stopping = Clock::now();
    watcher_.stop();
    EXPECT_LT(Clock::now() - stopping, 3s) << "stop gives up after 2000 ms";
    EXPECT_EQ(recorder_.stopped, 0);

    // A tick that waited would take 2000 ms; the bound leaves room for a busy machine taking the CPU away.
    int slow_ticks = 0;
    for (int tick = 0; tick < 200; ++tick) {
        const auto start = Clock::now();
        ASSERT_EQ(open_com7(), Tserial_event::open_failed) << "tick " << tick;
        watcher_.stop();
        const auto took = Clock::now() - start;
        ASSERT_LT(took, 100ms) << "tick " << tick << " waited for the stuck thread";
        slow_ticks += took > 3ms ? 1 : 0;
    }
    EXPECT_LE(slow_ticks, 10) << "of 200 ticks took more than 3 ms";

    recorder_.hold = false;
    ASSERT_TRUE(eventually([&] { return recorder_.stopped == 1; }));
    ASSERT_EQ(open_com7(), Tserial_event::opened);
    EXPECT_EQ(round_trip(pty_, Bytes{0x44, 0x45}), (Bytes{0x44, 0x45}));
}

// The owner going away while the thread is stuck for good: the end is bounded (2000 ms, or at once when the
// thread has been waited out already), the thread is let go. It never comes back, so the recorder it is held
// in is never freed.
TEST(StuckWatcher, ItsEndIsBounded) {
    using Clock = std::chrono::steady_clock;
    static std::array<test::Watcher_recorder*, 2> held_for_good{};
    const struct {
        const char* label;
        bool stopped_first;
        std::chrono::milliseconds most;
    } cases[] = {{"running", false, 3000ms}, {"waited out by a stop", true, 100ms}};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.label);
        test::Ports_dir ports;
        test::Pty pty;
        ports.publish("COM7", pty.port_path());
        held_for_good[index] = new test::Watcher_recorder;
        test::Watcher_recorder& recorder = *held_for_good[index];
        auto watcher = std::make_unique<Tserial_event>(&test::Watcher_recorder::notify, &recorder);
        ASSERT_EQ(watcher->open_device("COM7", 115200, 0, 8), Tserial_event::opened);
        recorder.hold = true;
        const std::uint8_t byte = 1;
        watcher->post_write(&byte, 1);
        ASSERT_TRUE(eventually([&] { return recorder.held.load(); }));
        if (c.stopped_first)
            watcher->stop();

        // Ended on a thread of its own, so that an end that never comes fails the test instead of hanging it.
        auto ended = std::make_shared<std::promise<void>>();
        std::future<void> done = ended->get_future();
        const auto start = Clock::now();
        std::thread ender([ended, owned = watcher.release()] {
            delete owned;
            ended->set_value();
        });
        const bool in_time = done.wait_for(c.most + 2s) == std::future_status::ready;
        if (!in_time) {
            ender.detach();
            FAIL() << "the watcher's end waits for its stuck thread";
        }
        ender.join();
        EXPECT_LT(Clock::now() - start, c.most);
        EXPECT_EQ(recorder.stopped, 0) << "still held";
    }
}

// What the programs do at exit: a watcher that ends is let go of, and the program goes on to free its port;
// one stuck past its limit ends the program there, with the exit code it was going to end with, instead of
// freeing the port's memory under the thread.
TEST(StuckWatcher, EndsTheProgramWithItsExitCodeRatherThanFreeTheMemoryUnderIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::Ports_dir ports;
    test::Pty pty;
    ports.publish("COM7", pty.port_path());

    test::Watcher_recorder ending;
    Tserial_event open(&test::Watcher_recorder::notify, &ending);
    ASSERT_EQ(open.open_device("COM7", 115200, 0, 8), Tserial_event::opened);
    end_watcher_or_exit(open, "test", 2);
    EXPECT_EQ(ending.stopped, 1) << "ended and joined; the program goes on";

    EXPECT_EXIT(
        {
            // Held for good: the thread never comes back, so nothing it uses is freed.
            static test::Watcher_recorder held;
            static Tserial_event stuck(&test::Watcher_recorder::notify, &held);
            if (stuck.open_device("COM7", 115200, 0, 8) != Tserial_event::opened)
                std::_Exit(100);
            held.hold = true;
            const std::uint8_t byte = 1;
            stuck.post_write(&byte, 1);
            while (!held.held.load())
                std::this_thread::yield();
            end_watcher_or_exit(stuck, "test", 2);
            std::_Exit(101);
        },
        testing::ExitedWithCode(2), "test: the port did not close; the program ends without waiting for it");
}

} // namespace
} // namespace ovex
