// Frames taken between ticks as their bytes arrive (ovex-flash): as many as the unread bytes hold, each
// handed on as the tick hands it on, and nothing counted as a tick.
#include "app/Link_tick.h"
#include "flash/Block_transfer.h"
#include "link/Frame_format.h"
#include "tests/link/codec_fixture.h"

#include <string>
#include <vector>

namespace ovex {
namespace {

using test::Bytes;
using test::make_frame;
using test::text_bytes;
using Arrived = test::Codec;

// What the transfer was offered, with the frame that was current then.
class Offered_transfer final : public Block_transfer {
public:
    explicit Offered_transfer(const komunikace& link) : link_(link) {}
    void mcu_read(const T_segment&) override {}
    void mcu_write(const T_segment&) override {}
    void mcu_verify(const T_segment&) override {}
    void on_read_reply() override {
        offered.push_back("read answer of " + std::to_string(link_.data_length()));
    }
    void on_write_reply() override {
        offered.push_back("write answer of " + std::to_string(link_.data_length()));
    }
    void step() override { ++steps; }
    bool busy() const override { return false; }

    std::vector<std::string> offered;
    int steps = 0;

private:
    const komunikace& link_;
};

TEST_F(Arrived, EveryFrameTheBytesHoldIsHandedOnAndTheRestWaitsForItsBytes) {
    const Bytes write_answer = make_frame(command::bootloader_write_answer, Bytes(12, 1));
    const Bytes echo = make_frame(command::echo_answer, text_bytes("MIV 2.1"));
    const Bytes signals = make_frame(13, Bytes(236, 7));
    const Bytes read_answer = make_frame(command::bootloader_read_answer, Bytes(12 + 256, 3));
    Bytes line(5, 0x55); // noise before the first header
    for (const Bytes* frame : {&write_answer, &echo, &signals})
        line.insert(line.end(), frame->begin(), frame->end());
    line.insert(line.end(), read_answer.begin(), read_answer.begin() + 40);
    ASSERT_EQ(port_.feed(line), line.size());

    Offered_transfer transfer(link_);
    std::vector<int> taken;
    link_receive_arrived(link_, transfer, [&] { taken.push_back(link_.command_number()); });

    EXPECT_EQ(transfer.offered, std::vector<std::string>{"write answer of 12"});
    EXPECT_EQ(taken, std::vector<int>{13}) << "a frame for the taker, dropped after it";
    ASSERT_EQ(trace_.frames.size(), 3u) << "each traced as received, in their order";
    EXPECT_EQ(trace_.frames[0].bytes, write_answer);
    EXPECT_EQ(trace_.frames[2].bytes, signals);
    EXPECT_EQ(transfer.steps, 0) << "a transfer step is the tick's, with the time-out it counts";
    EXPECT_EQ(link_.rx_state, rx_length_known) << "the cut frame's length is known";
    EXPECT_EQ(port_.rx_count(), 40u);
    EXPECT_EQ(link_.receive_wants(), read_answer.size());

    // The rest of it comes; it is taken at once, and nothing is left to wait for but the next header.
    port_.feed(Bytes(read_answer.begin() + 40, read_answer.end()));
    link_receive_arrived(link_, transfer, {});
    EXPECT_EQ(transfer.offered.back(), "read answer of 268");
    EXPECT_EQ(port_.rx_count(), 0u);
    EXPECT_EQ(link_.rx_state, rx_hunting);
    EXPECT_EQ(link_.receive_wants(), frame::min_length);
    EXPECT_EQ(transfer.steps, 0);
}

// The tick keeps its own rhythm: one transition a tick and one transfer step, so a frame takes two ticks.
TEST_F(Arrived, TheTickStillMakesOneTransitionAndOneTransferStep) {
    const Bytes write_answer = make_frame(command::bootloader_write_answer, Bytes(12, 1));
    port_.feed(write_answer);
    port_.feed(write_answer);
    Offered_transfer transfer(link_);
    const std::vector<bool> waiting_after_each = {link_tick(link_, transfer), link_tick(link_, transfer)};
    EXPECT_EQ(waiting_after_each, (std::vector<bool>{false, false}));
    EXPECT_EQ(transfer.offered.size(), 1u) << "the header on the first tick, the frame on the second";
    EXPECT_EQ(transfer.steps, 2);
    EXPECT_EQ(port_.rx_count(), write_answer.size());
}

} // namespace
} // namespace ovex
