/*
 * Feeds byte sequences to the receiver and checks how it turns them into frames, one step at a
 * time. A step may drop a byte that starts no frame, take the length from the header, or check a
 * complete frame's checksum, so an intact frame at the read position is ready after two steps. It
 * then stays readable until frame_done removes it. The step counts expected here depend on that
 * split.
 */
#include "tests/link/codec_fixture.h"

#include <algorithm>
#include <numeric>

namespace ovex {
namespace {

using test::Bytes;
using test::make_frame;
using test::text_bytes;
using Receive = test::Codec;

// Distinct values, up to 256 of them, make a shifted or truncated copy show up; counting(236) runs
// from 0 to 235.
Bytes counting(std::size_t count) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// The limits are tested on both sides. Length 23 is a frame with no data: 5 header bytes, 16
// address bytes and 2 checksum bytes.
TEST_F(Receive, LengthFieldMustLieBetween23And300) {
    struct Case {
        std::uint16_t length;
        bool accepted;
    };
    for (const Case c : {Case{22, false}, Case{23, true}, Case{300, true}, Case{301, false}}) {
        SCOPED_TRACE(c.length);
        // Each case gets its own link and port, since leftover bytes or state would change the
        // step counts. The fixture does not watch this port, so stray reads are checked at the end
        // of the loop body.
        test::Fake_port port;
        test::Recording_trace trace;
        test::Recording_counter counter;
        test::Temp_dir dir;
        Tini_file settings((dir / "OVEX.INI").string());
        komunikace link(port, settings, trace, counter);
        Bytes frame = test::frame_with_length_field(c.length);
        frame.resize(std::max<std::size_t>(frame.size(), 23)); // so that the header is examined
        port.feed(frame);

        // The first step never yields a frame: it either accepts the length and moves to
        // rx_length_known, or drops one byte and keeps hunting.
        EXPECT_FALSE(link.receive_step());

        if (c.accepted) {
            EXPECT_EQ(link.rx_state, rx_length_known);
            EXPECT_EQ(port.rx_count(), frame.size()) << "nothing dropped while the length is known";
            EXPECT_TRUE(link.receive_step());
            Bytes copy(300);
            EXPECT_EQ(link.read_frame(copy.data()), c.length);
            copy.resize(c.length);
            EXPECT_EQ(copy, frame);
        } else {
            EXPECT_EQ(link.rx_state, rx_hunting);
            // Dropping a single byte, not the claimed length, lets a real frame that starts inside
            // the rejected bytes still be found. For 301 bytes fed, 300 remain.
            EXPECT_EQ(port.rx_count(), frame.size() - 1) << "one byte dropped";
            EXPECT_TRUE(counter.shown.empty());
        }
        EXPECT_EQ(port.stray_reads, 0u);
    }
}

// 24 bytes are fed. Step one drops the 0x00 and leaves 23, step two accepts the length, step three
// verifies the checksum. No count is shown for the stray byte because it never became a candidate.
TEST_F(Receive, StrayByteIsDroppedOnOneStepAndTheFrameRecognisedOnTheNextTwo) {
    const Bytes frame = make_frame(2);
    Bytes stream{0x00};
    stream.insert(stream.end(), frame.begin(), frame.end());
    port_.feed(stream);

    EXPECT_FALSE(link_.receive_step());
    EXPECT_EQ(port_.rx_count(), frame.size());
    EXPECT_FALSE(link_.receive_step());
    EXPECT_TRUE(link_.receive_step());
    EXPECT_EQ(current_frame(), frame);
    EXPECT_EQ(link_.command_number(), 2);
    EXPECT_EQ(link_.data_length(), 0u);
    EXPECT_EQ(counter_.shown, std::vector<std::string>{"0"}) << "the first candidate shows 0";

    // Removes the 23 bytes and clears rx_length, so the next step finds an empty port.
    link_.frame_done();
    EXPECT_EQ(port_.rx_count(), 0u);
    EXPECT_EQ(link_.rx_length, 0u);
    EXPECT_FALSE(link_.receive_step());
}

TEST_F(Receive, FewerThan23BytesAreNotExamined) {
    const Bytes frame = make_frame(2);
    port_.feed(frame.data(), 22);
    for (int step = 0; step < 50; ++step)
        EXPECT_FALSE(link_.receive_step());
    EXPECT_EQ(port_.rx_count(), 22u);
    EXPECT_EQ(link_.rx_state, rx_hunting);

    // The 23rd byte completes the shortest possible frame. The earlier idle steps left no trace,
    // so the usual two steps follow.
    port_.feed(&frame.back(), 1);
    EXPECT_EQ(steps_until_ready(), 2);
}

TEST_F(Receive, FrameWaitsInStateOneUntilAllItsBytesAreBuffered) {
    // 236 data bytes, 23 fixed bytes and one sequence byte make 260, so the first 100 bytes hold
    // the header but not the whole frame.
    const Bytes frame = make_frame(0x8D, counting(236), {}, 3);
    port_.feed(frame.data(), 100);
    EXPECT_FALSE(link_.receive_step());
    EXPECT_EQ(link_.rx_state, rx_length_known);
    for (int step = 0; step < 20; ++step)
        EXPECT_FALSE(link_.receive_step());
    EXPECT_TRUE(counter_.shown.empty()) << "not yet a candidate";
    EXPECT_EQ(link_.read_frame(Bytes(300).data()), 0u) << "nothing to copy before the frame is complete";
    EXPECT_EQ(link_.data_length(), 0u);

    port_.feed(frame.data() + 100, frame.size() - 100);
    // One step, not two: the length is already known, and only the checksum is left to do once the
    // other 160 bytes arrive.
    EXPECT_EQ(steps_until_ready(), 1);
    EXPECT_EQ(current_frame(), frame);
}

TEST_F(Receive, BadChecksumIsCountedDropsOneByteAndIsNotTraced) {
    Bytes damaged = make_frame(2);
    // Flipping a bit in the checksum leaves the header valid, so the frame gets as far as the
    // checksum test before it fails.
    damaged.back() ^= 0x40;
    const Bytes good = make_frame(4, text_bytes("OK"));
    port_.feed(damaged);
    port_.feed(good);

    EXPECT_FALSE(link_.receive_step());
    EXPECT_FALSE(link_.receive_step());
    EXPECT_EQ(counter_.shown, std::vector<std::string>{"0"});
    // Candidates are counted before the checksum decides, so the damaged frame uses up number 0
    // and the good one shows 1.
    EXPECT_EQ(link_.frames_seen, 1);
    EXPECT_EQ(port_.rx_count(), damaged.size() - 1 + good.size());
    EXPECT_EQ(link_.rx_state, rx_hunting);
    EXPECT_EQ(link_.answer_credit, 0) << "a damaged frame renews nothing";
    EXPECT_EQ(link_.keepalive_countdown, 0u);

    // The rest of the damaged frame is scanned byte by byte, then the good one is found.
    EXPECT_EQ(steps_until_ready(), static_cast<int>(damaged.size() - 1) + 2);
    EXPECT_EQ(current_frame(), good);
    EXPECT_EQ(counter_.shown, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(link_.answer_credit, 2);
    EXPECT_EQ(link_.keepalive_countdown, 50u);
    EXPECT_TRUE(trace_.frames.empty());
    EXPECT_TRUE(trace_.texts.empty());
}

// The counter shows the value before it is incremented: starting at 254, three frames show 254,
// 255 and 0, and leave 1 behind.
TEST_F(Receive, FramesSeenWrapsFrom255To0) {
    link_.frames_seen = 254;
    for (int frame = 0; frame < 3; ++frame)
        receive(make_frame(2));
    EXPECT_EQ(counter_.shown, (std::vector<std::string>{"254", "255", "0"}));
    EXPECT_EQ(link_.frames_seen, 1);
}

// Bit 7 of the command byte marks a frame with a sequence byte, and the other bits give the
// number: 0x8D is 0x80 plus 13. The sequence byte sits between address and data, so the data
// starts at offset 22 instead of 21, and read_data must count its offsets from there.
TEST_F(Receive, DataOfASequencedFrameFollowsItsOwnCommandByte) {
    const Bytes data = counting(236);
    const Bytes frame = make_frame(0x8D, data, {}, 0x42);
    ASSERT_EQ(frame.size(), 260u);
    port_.feed(frame);
    ASSERT_EQ(steps_until_ready(), 2);

    EXPECT_EQ(link_.command_number(), 13);
    EXPECT_TRUE(link_.has_sequence());
    EXPECT_EQ(link_.data_length(), 236u);
    Bytes copy(236);
    link_.read_data(copy.data(), 0, 236);
    EXPECT_EQ(copy, data);
    Bytes tail(6);
    // Offset 230 is relative to the data, so this fetches the values 230 to 235.
    link_.read_data(tail.data(), 230, 6);
    EXPECT_EQ(tail, Bytes(data.end() - 6, data.end()));
}

// A request is cut to what the frame holds: at offset 6 of 10 data bytes, asking for 236 yields 4.
// In the last case offset plus count wraps to 0x10 in 32 bits, and still nothing may be copied.
TEST_F(Receive, ReadDataCopiesOnlyTheDataTheFrameCarries) {
    const Bytes data = counting(10);
    port_.feed(make_frame(13, data));
    port_.feed(make_frame(2)); // the bytes that follow must not leak into the copy
    ASSERT_GT(steps_until_ready(), 0);

    struct Case {
        std::uint32_t offset;
        std::uint32_t count;
        Bytes expected;
    };
    const Case cases[] = {
        {0, 10, data},
        {6, 236, {6, 7, 8, 9, 0xEE, 0xEE}},
        {10, 4, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0xFFFFFFF0u, 0x20, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const auto& c : cases) {
        // 0xEE does not occur in the data, so a byte that still holds it was not written. The 300
        // bytes leave room for a count of 236 even if the cut failed.
        Bytes buffer(std::max<std::size_t>(c.expected.size(), 300), 0xEE);
        link_.read_data(buffer.data(), c.offset, c.count);
        buffer.resize(c.expected.size());
        EXPECT_EQ(buffer, c.expected) << "offset " << c.offset << " count " << c.count;
    }
}

TEST_F(Receive, EchoAnswerFillsTheStartOfTheEchoText) {
    receive(make_frame(4, {'A', 0}));
    EXPECT_EQ(link_.echo(), "A");

    // Bit 7 set: not an echo answer, though its number is 4.
    receive(make_frame(0x84, text_bytes("B"), {}, 1));
    EXPECT_EQ(link_.echo(), "A");

    // Q carries no zero byte and none is added, so XYZ from the longer answer remains after it.
    receive(make_frame(4, text_bytes("WXYZ")));
    receive(make_frame(4, text_bytes("Q")));
    EXPECT_EQ(link_.echo(), "QXYZ") << "only the start is replaced";

    receive(make_frame(4));
    EXPECT_EQ(link_.echo(), "QXYZ") << "no data, nothing copied";
}

// 277 data bytes make a frame of the maximum 300. The echo text holds 256, so 21 bytes must be
// left out; copied anyway, they would cover the whole 16-byte address.
TEST_F(Receive, LongEchoAnswerIsCutToTheField) {
    test::Address address{};
    address.fill(0x22);
    // The address field follows the echo text and is filled from the same frame, so its final bytes hide an
    // overrun: it is looked at before every byte the codec reads.
    int overrun_seen = 0;
    port_.on_peek = [&] {
        overrun_seen += static_cast<int>(std::count(link_.address.begin(), link_.address.end(), 'E'));
    };
    receive(make_frame(4, Bytes(277, 'E'), address));
    // The hook refers to a local variable, while the port outlives the test body, so it is removed
    // here.
    port_.on_peek = nullptr;

    EXPECT_EQ(overrun_seen, 0) << "echo text was copied past its field";
    EXPECT_EQ(link_.echo(), std::string(256, 'E')) << "the reader stops at the end of the field";
    EXPECT_EQ(link_.address, address);
    EXPECT_EQ(link_.baud, 115200u);
}

TEST_F(Receive, FrameDoneBeforeAFrameIsCompleteDropsNothing) {
    const Bytes frame = make_frame(13, counting(236));
    port_.feed(frame.data(), 40);
    EXPECT_FALSE(link_.receive_step());
    ASSERT_EQ(link_.rx_state, rx_length_known);

    // Gives up the known length without touching the buffered bytes. The header is therefore
    // examined again, which is why the complete frame later needs two steps rather than one.
    link_.frame_done();

    EXPECT_EQ(port_.rx_count(), 40u) << "a frame that is not ready is not removed";
    EXPECT_EQ(link_.rx_state, rx_hunting);
    port_.feed(frame.data() + 40, frame.size() - 40);
    EXPECT_EQ(steps_until_ready(), 2);
    EXPECT_EQ(current_frame(), frame);
}

// Recovery costs one step and no bytes: the 23 bytes stay buffered and the frame is then
// recognised in the usual two.
TEST_F(Receive, UnknownStateFallsBackToHunting) {
    port_.feed(make_frame(2));
    link_.rx_state = 7;
    EXPECT_FALSE(link_.receive_step());
    EXPECT_EQ(link_.rx_state, rx_hunting);
    EXPECT_EQ(port_.rx_count(), 23u);
    EXPECT_EQ(steps_until_ready(), 2);
}

TEST_F(Receive, ReadyFrameWaitsForFrameDone) {
    port_.feed(make_frame(20, counting(164)));
    port_.feed(make_frame(2));
    ASSERT_EQ(steps_until_ready(), 2);
    // Repeated steps keep reporting the same frame. They neither count it again nor move on to the
    // one queued behind it.
    for (int step = 0; step < 10; ++step)
        EXPECT_TRUE(link_.receive_step());
    EXPECT_EQ(link_.command_number(), 20);
    EXPECT_EQ(counter_.shown.size(), 1u);
}

// Frames arrive back to back, more than the ring holds in all, so that they lie across the ring's end.
TEST_F(Receive, BackToBackFramesAcrossTheRingEndEachTakeTwoSteps) {
    std::vector<Bytes> frames;
    for (std::uint8_t index = 0; index < 12; ++index) {
        test::Address address{};
        address.fill(index);
        // The sequence argument is always given, so all twelve frames are 260 bytes long. In the
        // even ones, where bit 7 is clear, that extra byte is simply the first data byte.
        frames.push_back(make_frame(index % 2 ? 0x8D : 13, counting(236), address, index));
    }
    std::size_t fed = 0;
    for (const auto& frame : frames) {
        // Tops the ring up before each frame is read, so the next frames already wait behind it.
        // The strict comparison keeps the ring from being filled completely, and feed never has to
        // cut a frame short.
        while (fed < frames.size() && port_.ring.count() + frames[fed].size() < Rx_ring::size)
            port_.feed(frames[fed++]);
        ASSERT_EQ(steps_until_ready(), 2);
        EXPECT_EQ(current_frame(), frame);
        // The address starts at offset 5, right after the command byte.
        EXPECT_EQ(link_.address[0], frame[5]);
        link_.frame_done();
    }
    EXPECT_EQ(port_.rx_count(), 0u);
}

} // namespace
} // namespace ovex
