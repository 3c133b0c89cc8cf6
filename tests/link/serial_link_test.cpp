#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "tests/link/frames.h"
#include "tests/link/link_fakes.h"
#include "tests/serial/pty_ports.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace ovex {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::make_frame;

// The codec over the program's serial port, with a pseudo-terminal playing the controller.
class CodecOnPty : public testing::Test {
protected:
    void SetUp() override {
        ports_.publish("COM7", pty_.port_path());
        serial_.clear_port_list();
        serial_.build_port_list();
        serial_.select_by_name("COM7");
        serial_.open_port(115200);
        ASSERT_TRUE(serial_.is_open());
    }

    test::Ports_dir ports_;
    test::Pty pty_;
    serial serial_;
    Serial_link_port port_{serial_};
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    test::Temp_dir dir_;
    Tini_file settings_{(dir_ / "OVEX.INI").string()};
    komunikace link_{port_, settings_, trace_, counter_};
};

TEST_F(CodecOnPty, KeepAliveReachesTheControllerAndItsAnswerIsRecognised) {
    link_.send_frame(3, nullptr, 0);
    EXPECT_EQ(pty_.peer_read(23), make_frame(3));

    test::Address address{};
    address.fill(0x5C);
    const Bytes answer = make_frame(4, {'M', 'I', 'V', 0}, address);
    pty_.peer_write(Bytes{0xFF, 0x28}); // line noise first
    pty_.peer_write(answer);

    ASSERT_TRUE(test::eventually([&] { return link_.receive_step(); }));
    Bytes copy(300);
    copy.resize(link_.read_frame(copy.data()));
    EXPECT_EQ(copy, answer);
    EXPECT_EQ(link_.echo(), "MIV");
    link_.frame_done();
    EXPECT_EQ(serial_.rx_count(), 0u);

    link_.send_frame(1, nullptr, 0);
    EXPECT_EQ(pty_.peer_read(23), make_frame(1, {}, address));
}

// A line that hands its bytes over one at a time makes the watcher gather them a couple of milliseconds at a
// time; what it has gathered must still be in the receive buffer when the next service tick looks. Ticks
// come every 10 ms as the program's do. In each round the controller sends a P_PING_A one byte a write
// within one tick period, its first byte at another moment each round and its last a little over a
// millisecond before the next tick, which must find the whole frame; the tick after it takes it.
TEST_F(CodecOnPty, AFrameSentByteByByteIsFoundByTheNextTick) {
    using Clock = std::chrono::steady_clock;
    constexpr auto tick_period = 10ms;
    const Bytes frame = make_frame(2);
    Clock::time_point next = Clock::now();
    const auto tick = [&] {
        std::this_thread::sleep_until(next);
        next += tick_period;
        return link_.receive_step();
    };
    for (int i = 0; i < 5; ++i)
        tick();

    int counted = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const Clock::time_point tick_k = next;
        ASSERT_FALSE(tick());
        const Clock::time_point tick_after = tick_k + tick_period;
        const Clock::time_point first = tick_k + 300us + round * 200us;
        const Clock::time_point last = tick_after - 1200us;
        Clock::time_point last_written;
        std::thread peer([&] {
            for (std::size_t i = 0; i < frame.size(); ++i) {
                std::this_thread::sleep_until(first + (last - first) * static_cast<long>(i) /
                                                          static_cast<long>(frame.size() - 1));
                pty_.peer_write({frame[i]});
            }
            last_written = Clock::now();
        });
        peer.join();
        // A peer held up by a busy machine says nothing about the watcher.
        const bool in_time = tick_after - last_written >= 900us;
        const bool ready_early = tick();
        const std::uint8_t state = link_.rx_state;
        const bool ready = ready_early || tick();
        if (in_time) {
            ++counted;
            EXPECT_EQ(state, rx_length_known);
            EXPECT_TRUE(ready);
        }
        for (int k = 0; k < 3 && link_.rx_state != rx_ready; ++k)
            tick();
        ASSERT_EQ(link_.read_frame(Bytes(300).data()), frame.size());
        link_.frame_done();
    }
    EXPECT_GE(counted, 3) << "the machine was too busy to send the frames in time";
}

// The whole link over the program's serial port, ticked by hand; the test answers as the controller and waits
// for its answer to be in the receive buffer before the next tick, so the tick counts are exact.
class LinkOnPty : public testing::Test {
protected:
    LinkOnPty() { ports_.publish("COM7", pty_.port_path()); }

    static std::string settings_file(const test::Temp_dir& dir) {
        test::write_file(dir / "OVEX.INI", "[com]\ncom=COM7\n");
        return (dir / "OVEX.INI").string();
    }

    void tick() {
        ++ticks_;
        link_.link_step();
        if (link_.receive_step())
            link_.frame_done();
    }

    void answer(const Bytes& frame) {
        const std::uint32_t before = serial_.rx_count();
        pty_.peer_write(frame);
        ASSERT_TRUE(test::eventually([&] { return serial_.rx_count() >= before + frame.size(); }));
    }

    test::Ports_dir ports_;
    test::Pty pty_;
    test::Temp_dir dir_;
    Tini_file settings_{settings_file(dir_)};
    serial serial_;
    Serial_link_port port_{serial_};
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    komunikace link_{port_, settings_, trace_, counter_};
    int ticks_ = 0;
};

TEST_F(LinkOnPty, OpensTheConfiguredPortAndKeepsTheControllerTalking) {
    tick();
    EXPECT_EQ(serial_.state_text(), "COM7 close");
    tick();
    ASSERT_TRUE(serial_.is_open());
    tick();
    EXPECT_EQ(pty_.peer_read(23), make_frame(3)) << "P_ECHO on the first tick in state 1";

    answer(make_frame(4, {'M', 'I', 'V', 0}));
    tick();
    tick(); // tick 5 recognises the answer
    EXPECT_EQ(link_.port_state_text(), "COM7 open  MIV");
    while (ticks_ < 56)
        tick();
    // Any frame sent before tick 56 would come first.
    EXPECT_EQ(pty_.peer_read(23), make_frame(1)) << "P_PING 51 ticks after the answer";
    EXPECT_EQ(settings_.ReadString("com", "com", ""), "COM7");
}

} // namespace
} // namespace ovex
