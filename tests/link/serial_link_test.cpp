#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "tests/link/codec_on_pty.h"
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

using test::CodecOnPty;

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
