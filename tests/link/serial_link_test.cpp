#include "link/Serial_frame_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "tests/link/frames.h"
#include "tests/link/link_fakes.h"
#include "tests/serial/pty_ports.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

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
    Serial_frame_port port_{serial_};
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    komunikace link_{port_, trace_, counter_};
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

} // namespace
} // namespace ovex
