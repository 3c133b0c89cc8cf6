#include "tests/sim/sim_fixture.h"

namespace ovex::sim::test {
namespace {

Sim_config recording_config() {
    Sim_config config = quiet_config();
    config.record_frames = true;
    return config;
}

std::vector<Bytes> bytes_of(const std::vector<Frame>& frames) {
    std::vector<Bytes> out;
    for (const Frame& frame : frames)
        out.push_back(frame.bytes);
    return out;
}

// Tests look at what the terminal put on the wire through this; it must be the frames exactly as they
// came, whatever the controller made of them.
TEST(Sim_recording, keeps_every_frame_from_the_terminal_in_order_and_hands_each_over_once) {
    Sim_engine engine(recording_config());
    const Bytes ping = wire_frame(1, {}, zero_address);
    const Bytes debug = wire_frame(44, Bytes{2}, zero_address, 7); // answered by nothing
    const Bytes wifi = wire_frame(100, Bytes(256, 0xA5), zero_address);
    Bytes stream{0x00, 0x28, 0x17}; // noise before the first frame
    for (const Bytes* frame : {&ping, &debug, &wifi})
        stream.insert(stream.end(), frame->begin(), frame->end());
    // In small pieces, as a line delivers them.
    for (std::size_t at = 0; at < stream.size(); at += 5)
        engine.receive(std::span(stream).subspan(at, std::min<std::size_t>(5, stream.size() - at)));

    EXPECT_EQ(bytes_of(engine.take_frames()), (std::vector<Bytes>{ping, debug, wifi}));
    EXPECT_TRUE(engine.take_frames().empty());
    engine.receive(ping);
    EXPECT_EQ(bytes_of(engine.take_frames()), std::vector<Bytes>{ping});
}

TEST(Sim_recording, keeps_the_frames_the_controller_does_not_answer_while_silent) {
    Sim_config config = recording_config();
    config.faults.silent = true;
    Sim_engine engine(config);
    const Bytes clock = wire_frame(21, Bytes{13, 5, 9, 14, 12, 26}, zero_address);
    engine.receive(clock);
    EXPECT_TRUE(engine.take_output().empty());
    EXPECT_EQ(bytes_of(engine.take_frames()), std::vector<Bytes>{clock});
}

// The program serves for hours; it keeps nothing unless asked to.
TEST(Sim_recording, keeps_nothing_when_not_asked_to) {
    Sim_engine engine(quiet_config());
    engine.receive(wire_frame(1, {}, zero_address));
    EXPECT_EQ(engine.stats().frames_received, 1u);
    EXPECT_TRUE(engine.take_frames().empty());
}

} // namespace
} // namespace ovex::sim::test
