/*
 * Checks the frames send_frame builds, as the bytes handed to the port and as the copy handed to
 * the trace. A frame takes its address from the last valid received frame, and in protocol 2 it
 * also sets bit 7 of the command byte and carries a sequence number. A refused frame must leave
 * port, trace and sequence untouched. The link keeps its state between sends, so tests that loop
 * over cases reset what they compare.
 */
#include "tests/link/codec_fixture.h"

#include <numeric>

namespace ovex {
namespace {

using test::Address;
using test::Bytes;
using test::make_frame;
using Send = test::Codec;

// Puts 16 zero bytes, the address before anything was received, between the bytes given, so
// expected frames can be spelled out without make_frame.
Bytes with_zero_address(std::initializer_list<std::uint8_t> head, std::initializer_list<std::uint8_t> tail) {
    Bytes bytes(head);
    bytes.insert(bytes.end(), 16, 0x00);
    bytes.insert(bytes.end(), tail);
    return bytes;
}

TEST_F(Send, KeepAliveFramesGoOutByteForByteAndAreTracedAsSent) {
    struct Case {
        std::uint8_t protocol2;
        Bytes expected;
        const char* label;
    };
    // The checksum is 0xFFFF less the byte sum. In the first frame 0x28 + 0x93 + 0x17 + 0x01 is
    // 0xD3, giving 0xFF2C; in the second, length 0x18, command 0x81 and sequence 5 bring the sum
    // to 0x159, giving 0xFEA6.
    const Case cases[] = {
        {0, with_zero_address({0x28, 0x93, 0x00, 0x17, 0x01}, {0xFF, 0x2C}), "    <P_PING>"},
        // Every frame of ours has bit 7 set in protocol 2, so none of them gets a name.
        {1, with_zero_address({0x28, 0x93, 0x00, 0x18, 0x81}, {0x05, 0xFE, 0xA6}), "    <unknown>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.protocol2));
        port_.writes.clear();
        trace_.frames.clear();
        EXPECT_EQ(link_.set_protocol2(c.protocol2), c.protocol2);
        // Set for both protocols, to show that only the protocol 2 frame carries the 5 and moves
        // on to 6.
        link_.sequence = 5;

        EXPECT_TRUE(link_.send_frame(1, nullptr, 0));

        EXPECT_EQ(port_.writes, std::vector<Bytes>{c.expected});
        EXPECT_EQ(trace_.frames, (std::vector<test::Traced_frame>{{c.expected, 0, c.label, ""}}));
        EXPECT_EQ(link_.sequence, c.protocol2 == 1 ? 6 : 5);
    }
    EXPECT_TRUE(trace_.texts.empty());
}

// Three protocol 2 frames use 254, 255 and 0 and leave 1. The plain frame that follows has no
// sequence byte and leaves the 1 alone. 0x95 is command 21 with bit 7 set.
TEST_F(Send, SequenceCountsOnlyProtocol2FramesAndWrapsAfter255) {
    const Bytes data{0x10, 0x20, 0x30};
    link_.set_protocol2(1);
    link_.sequence = 254;
    for (int frame = 0; frame < 3; ++frame)
        link_.send_frame(21, data.data(), 3);
    link_.set_protocol2(0);
    link_.send_frame(21, data.data(), 3);

    const std::vector<Bytes> expected{make_frame(0x95, data, {}, 254), make_frame(0x95, data, {}, 255),
                                      make_frame(0x95, data, {}, 0), make_frame(21, data)};
    EXPECT_EQ(port_.writes, expected);
    EXPECT_EQ(link_.sequence, 1);
}

TEST_F(Send, TakesTheAddressOfTheLastValidReceivedFrame) {
    Address first{};
    std::iota(first.begin(), first.end(), 1);
    Address second{};
    second.fill(0xA5);
    Address damaged_one{};
    damaged_one.fill(0x77);

    receive(make_frame(2, {}, first));
    link_.send_frame(3, nullptr, 0);
    // Bit 7 frames count as valid frames too.
    receive(make_frame(0x82, {}, second, 9));
    Bytes damaged = make_frame(2, {}, damaged_one);
    damaged.back() ^= 0x01;
    port_.feed(damaged);
    // Two steps are enough to reject the frame and drop a byte; the 22 left are too few to
    // examine. The further steps show that the address 0x77 is not picked up later either.
    for (int step = 0; step < 100; ++step)
        link_.receive_step();
    link_.send_frame(3, nullptr, 0);

    ASSERT_EQ(port_.writes.size(), 2u);
    EXPECT_EQ(port_.writes[0], make_frame(3, {}, first));
    EXPECT_EQ(port_.writes[1], make_frame(3, {}, second));
}

// The overhead is 23 bytes, or 24 with a sequence number, and the limit is 1024 for the whole
// frame. So 1001 and 1000 data bytes just fit, and one more is refused. 0xFFFFFFF0 plus 24 wraps
// to 8 in 32 bits, so a sum in that width would look small enough.
TEST_F(Send, FramesThatDoNotFitTheSendBufferAreNeitherWrittenNorTraced) {
    struct Case {
        std::uint8_t protocol2;
        std::uint32_t data_length;
        bool sent;
    };
    const Case cases[] = {
        {0, 1000, true},
        {1, 999, true},
        // 1024 bytes fit the buffer; the serial port is the one that turns them away.
        {0, 1001, true},
        {1, 1000, true},
        {0, 1002, false},
        {1, 1001, false},
        {0, 70000, false},
        {1, 0xFFFFFFF0u, false},
    };
    // Shorter than some of the lengths passed, so the size must be refused before any data is
    // read.
    const Bytes data(1002, 0x5A);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_length);
        port_.writes.clear();
        trace_.frames.clear();
        link_.set_protocol2(c.protocol2);
        link_.sequence = 0;

        EXPECT_EQ(link_.send_frame(7, data.data(), c.data_length), c.sent);

        if (c.sent) {
            const Bytes part(data.begin(), data.begin() + c.data_length);
            const Bytes expected = c.protocol2 ? make_frame(0x87, part, {}, 0) : make_frame(7, part);
            EXPECT_EQ(port_.writes, std::vector<Bytes>{expected});
            ASSERT_EQ(trace_.frames.size(), 1u);
            EXPECT_EQ(trace_.frames[0].bytes, expected);
        } else {
            EXPECT_TRUE(port_.writes.empty());
            EXPECT_TRUE(trace_.frames.empty());
            EXPECT_EQ(link_.sequence, 0) << "a refused frame uses no sequence number";
        }
    }
}

// A null pointer is refused when it comes with a length; with length 0 it is the normal way to
// send a frame without data.
TEST_F(Send, MissingDataIsRefused) {
    EXPECT_FALSE(link_.send_frame(51, nullptr, 1));
    EXPECT_TRUE(port_.writes.empty());
    EXPECT_TRUE(trace_.frames.empty());
}

} // namespace
} // namespace ovex
