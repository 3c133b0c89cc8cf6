#include "tests/sim/wire.h"
#include "tools/miv_sim/Frame_parser.h"

#include <gtest/gtest.h>

#include <random>

namespace ovex::sim::test {
namespace {

// The two keep-alive frames as the frame layout writes them out.
const Bytes ping_frame{0x28, 0x93, 0x00, 0x17, 0x01, 0, 0, 0, 0, 0,    0,   0,
                       0,    0,    0,    0,    0,    0, 0, 0, 0, 0xFF, 0x2C};
const Bytes ping_p2_seq5{0x28, 0x93, 0x00, 0x18, 0x81, 0, 0, 0, 0, 0,    0,    0,
                         0,    0,    0,    0,    0,    0, 0, 0, 0, 0x05, 0xFE, 0xA6};

std::vector<Frame> parse(Frame_parser& parser, const Bytes& bytes) {
    std::vector<Frame> frames;
    parser.feed(bytes, frames);
    return frames;
}

TEST(Sim_frame_parser, takes_both_keep_alive_frames_of_the_frame_layout) {
    EXPECT_EQ(wire_frame(1, {}, zero_address), ping_frame);
    EXPECT_EQ(wire_frame(1, {}, zero_address, 5), ping_p2_seq5);

    Frame_parser parser;
    Bytes stream = ping_frame;
    stream.insert(stream.end(), ping_p2_seq5.begin(), ping_p2_seq5.end());
    const auto frames = parse(parser, stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, ping_frame);
    EXPECT_EQ(frames[0].command(), 1);
    EXPECT_FALSE(frames[0].has_sequence());
    EXPECT_TRUE(frames[0].data().empty());
    EXPECT_EQ(frames[1].command(), 1);
    EXPECT_TRUE(frames[1].has_sequence());
    EXPECT_EQ(frames[1].sequence(), 5);
    EXPECT_TRUE(frames[1].data().empty());
    EXPECT_EQ(parser.buffered(), 0u);
}

TEST(Sim_frame_parser, data_follows_the_frames_own_command_byte) {
    const Bytes data{1, 2, 3, 4, 5, 6};
    Frame_parser parser;
    const auto plain = parse(parser, wire_frame(21, data, zero_address));
    const auto p2 = parse(parser, wire_frame(21, data, zero_address, 200));
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(p2.size(), 1u);
    EXPECT_EQ(Bytes(plain[0].data().begin(), plain[0].data().end()), data);
    EXPECT_EQ(Bytes(p2[0].data().begin(), p2[0].data().end()), data);
    EXPECT_EQ(p2[0].sequence(), 200);
}

struct Noise_case {
    const char* name;
    Bytes before;
};

class Sim_frame_parser_noise : public ::testing::TestWithParam<Noise_case> {};

// Whatever stands in front, the frame behind it is found, whole and once, fed at once or byte by byte.
TEST_P(Sim_frame_parser_noise, finds_the_frame_behind_it) {
    const Bytes frame = wire_frame(12, {}, zero_address);
    Bytes stream = GetParam().before;
    stream.insert(stream.end(), frame.begin(), frame.end());

    Frame_parser at_once;
    const auto frames = parse(at_once, stream);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, frame);

    Frame_parser by_byte;
    std::vector<Frame> found;
    for (const std::uint8_t byte : stream)
        by_byte.feed(std::span<const std::uint8_t>(&byte, 1), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bytes, frame);
    EXPECT_EQ(by_byte.buffered(), 0u);
}

Bytes damaged_ping() {
    Bytes frame = wire_frame(1, {}, zero_address);
    frame.back() ^= 0x01;
    return frame;
}

INSTANTIATE_TEST_SUITE_P(Cases, Sim_frame_parser_noise,
                         ::testing::Values(Noise_case{"stray_byte", {0x00}},
                                           Noise_case{"lone_first_header_byte", {0x28}},
                                           Noise_case{"header_twice", {0x28, 0x28}},
                                           Noise_case{"length_22", {0x28, 0x93, 0x00, 0x16}},
                                           Noise_case{"length_301", {0x28, 0x93, 0x01, 0x2D}},
                                           Noise_case{"length_65535", {0x28, 0x93, 0xFF, 0xFF, 0x28}},
                                           Noise_case{"damaged_frame", damaged_ping()},
                                           Noise_case{"text_line", text_bytes("hello\r\n", false)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A false header claiming 40 bytes swallows the real frame: nothing can be decided until 40 bytes are held.
// Then its checksum fails and the real frame, already among the held bytes, is found on the rescan.
TEST(Sim_frame_parser, finds_a_frame_swallowed_by_a_false_header_once_the_claimed_length_is_in) {
    const Bytes frame = wire_frame(1, {}, zero_address);
    Bytes stream{0x28, 0x93, 0x00, 0x28, 0x05, 0x28, 0x93};
    stream.insert(stream.end(), frame.begin(), frame.end());
    Frame_parser parser;
    EXPECT_TRUE(parse(parser, stream).empty());
    EXPECT_EQ(parser.buffered(), 30u);
    const auto frames = parse(parser, Bytes(10, 0x00));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, frame);
    EXPECT_EQ(parser.counts().bad_checksums, 1u);
}

TEST(Sim_frame_parser, counts_a_bad_checksum_and_takes_nothing_from_it) {
    Frame_parser parser;
    EXPECT_TRUE(parse(parser, damaged_ping()).empty());
    EXPECT_EQ(parser.counts().bad_checksums, 1u);
    // What is left of the damaged frame is no frame either, and the next good one comes through.
    const auto frames = parse(parser, wire_frame(3, {}, zero_address));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command(), 3);
}

TEST(Sim_frame_parser, takes_lengths_23_and_300_only_within_bounds) {
    Frame_parser parser;
    const auto shortest = parse(parser, wire_frame(1, {}, zero_address));
    const auto longest = parse(parser, wire_frame(7, Bytes(277, 0xA5), zero_address));
    ASSERT_EQ(shortest.size(), 1u);
    ASSERT_EQ(longest.size(), 1u);
    EXPECT_EQ(longest[0].bytes.size(), 300u);
    // 301 bytes is more than the controller takes: nothing, even with a right checksum.
    EXPECT_TRUE(parse(parser, wire_frame(7, Bytes(278, 0xA5), zero_address)).empty());
    EXPECT_EQ(parse(parser, wire_frame(1, {}, zero_address)).size(), 1u);
}

TEST(Sim_frame_parser, flags_a_protocol2_frame_without_room_for_its_sequence_byte) {
    // 23 bytes with bit 7 set: the checksum is right but there is no sequence byte.
    Bytes frame = wire_frame(1, {}, zero_address);
    frame[4] = 0x81;
    frame.resize(21);
    unsigned sum = 0;
    for (const auto byte : frame)
        sum += byte;
    frame.push_back(static_cast<std::uint8_t>((0xFFFF - sum) >> 8));
    frame.push_back(static_cast<std::uint8_t>((0xFFFF - sum) & 0xFF));
    Frame_parser parser;
    const auto frames = parse(parser, frame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].well_formed());
    EXPECT_TRUE(frames[0].data().empty());
}

// Long random noise never grows the held bytes past one frame, and a frame after it is still found.
TEST(Sim_frame_parser, stays_bounded_under_noise) {
    std::mt19937 random(7);
    Frame_parser parser;
    std::vector<Frame> frames;
    std::size_t most = 0;
    for (int i = 0; i < 200000; ++i) {
        // Header bytes more often than chance, so long false frames get started.
        const std::uint8_t byte = i % 97 == 0   ? 0x28
                                  : i % 97 == 1 ? 0x93
                                                : static_cast<std::uint8_t>(random());
        parser.feed(std::span<const std::uint8_t>(&byte, 1), frames);
        most = std::max(most, parser.buffered());
    }
    EXPECT_LE(most, frame_max);
    frames.clear();
    // Up to 300 held noise bytes may still hide a false start; two frames in a row leave no doubt.
    Bytes tail = Bytes(300, 0x00);
    const Bytes frame = wire_frame(19, {}, zero_address);
    tail.insert(tail.end(), frame.begin(), frame.end());
    parser.feed(tail, frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().bytes, frame);
}

} // namespace
} // namespace ovex::sim::test
