#include "tests/sim/sim_fixture.h"
#include "tools/miv_sim/Frame_parser.h"

#include <cstdio>
#include <set>
#include <string>

namespace ovex::sim::test {
namespace {

using namespace std::chrono_literals;

Sim_config with_faults(Sim_faults faults) {
    Sim_config config = quiet_config();
    config.faults = faults;
    return config;
}

const Bytes ping_answer = wire_frame(2, {});

// Pings one at a time and keeps what came back for each.
std::vector<Bytes> ping_times(Sim_engine& engine, int count) {
    std::vector<Bytes> answers;
    for (int i = 0; i < count; ++i) {
        engine.receive(wire_frame(1, {}, zero_address));
        answers.push_back(engine.take_output());
    }
    return answers;
}

TEST(Sim_faults, silent_takes_frames_and_sends_nothing_not_even_own_texts) {
    Sim_config config = with_faults({.silent = true});
    config.text_every = 1s;
    Sim_engine engine(config);
    for (const Bytes& answer : ping_times(engine, 3))
        EXPECT_TRUE(answer.empty());
    engine.advance(5s);
    EXPECT_TRUE(engine.take_output().empty());
    EXPECT_EQ(engine.stats().frames_received, 3u);
}

// Only the keep-alives get an answer; signal requests, block reads and service commands go unanswered.
TEST(Sim_faults, pings_only_answers_the_keep_alives_and_nothing_else) {
    struct Case {
        std::uint8_t command;
        Bytes data;
        bool answered;
    };
    const std::vector<Case> cases{
        {1, {}, true},
        {3, {}, true},
        {12, {}, false},
        {19, {}, false},
        {5, Bytes(12, 0), false},
        {21, Bytes(6, 0), false},
    };
    Sim_engine engine(with_faults({.pings_only = true}));
    Sim_engine full(quiet_config());
    for (const Case& c : cases) {
        const Bytes request = wire_frame(c.command, c.data, zero_address);
        engine.receive(request);
        full.receive(request);
        const Bytes expected = full.take_output();
        ASSERT_FALSE(expected.empty()) << "command " << int(c.command) << " has an answer";
        EXPECT_EQ(engine.take_output(), c.answered ? expected : Bytes{}) << "command " << int(c.command);
    }
    EXPECT_EQ(engine.stats().frames_received, cases.size());
}

// A burst is stray bytes, not frames; it goes out whole when it fits the transmit queue and not at all
// when it does not.
TEST(Sim_faults, burst_puts_stray_bytes_on_the_line) {
    Sim_engine engine(quiet_config());
    ASSERT_TRUE(engine.burst(64 * 1024));
    const Bytes first = engine.take_output();
    ASSERT_EQ(first.size(), 64u * 1024);
    Frame_parser receiver;
    std::vector<Frame> frames;
    receiver.feed(first, frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_GT(std::set<std::uint8_t>(first.begin(), first.end()).size(), 200u) << "noise, not padding";

    ASSERT_TRUE(engine.burst(16));
    EXPECT_NE(engine.take_output(), Bytes(first.begin(), first.begin() + 16)) << "the noise goes on";

    engine.receive(wire_frame(12, {}, zero_address));
    engine.faults().throttle = true;
    ASSERT_TRUE(engine.burst(60 * 1024));
    EXPECT_FALSE(engine.burst(8 * 1024));
    EXPECT_EQ(engine.output_pending(), 60u * 1024 + 259) << "the answer is still on its way";
}

TEST(Sim_faults, drop_every_third_frame) {
    Sim_engine engine(with_faults({.drop_every = 3}));
    const std::vector<Bytes> answers = ping_times(engine, 7);
    const std::vector<Bytes> expected{ping_answer, ping_answer, {},         ping_answer,
                                      ping_answer, {},          ping_answer};
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(engine.stats().frames_dropped, 2u);
}

TEST(Sim_faults, corrupt_every_second_checksum) {
    Sim_engine engine(with_faults({.corrupt_every = 2}));
    const std::vector<Bytes> answers = ping_times(engine, 4);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].size(), ping_answer.size());
        const bool damaged = i % 2 == 1;
        EXPECT_EQ(checksum_ok(answers[i]), !damaged) << "answer " << i;
        // Only the checksum differs.
        EXPECT_TRUE(std::equal(answers[i].begin(), answers[i].end() - 2, ping_answer.begin()));
    }
    // The terminal's kind of receiver throws the damaged ones away.
    Frame_parser receiver;
    std::vector<Frame> frames;
    for (const Bytes& answer : answers)
        receiver.feed(answer, frames);
    EXPECT_EQ(frames.size(), 2u);
}

TEST(Sim_faults, garbage_goes_before_every_frame_and_a_receiver_still_finds_the_frames) {
    Sim_engine engine(with_faults({.garbage = 40}));
    Bytes stream;
    for (const Bytes& answer : ping_times(engine, 20)) {
        ASSERT_EQ(answer.size(), 40 + ping_answer.size());
        EXPECT_TRUE(std::equal(ping_answer.begin(), ping_answer.end(), answer.end() - 23));
        EXPECT_NE(Bytes(answer.begin(), answer.begin() + 40), Bytes(40, 0)) << "stray bytes, not padding";
        stream.insert(stream.end(), answer.begin(), answer.end());
    }
    Frame_parser receiver;
    std::vector<Frame> frames;
    receiver.feed(stream, frames);
    EXPECT_EQ(frames.size(), 20u);
}

// 11520 bytes a second: a 23-byte answer needs 2 ms, and the next frame waits for the line.
TEST(Sim_faults, throttle_sends_at_the_line_rate) {
    Sim_engine engine(with_faults({.throttle = true}));
    engine.receive(wire_frame(1, {}, zero_address));
    engine.receive(wire_frame(1, {}, zero_address));
    EXPECT_TRUE(engine.take_output().empty());
    EXPECT_EQ(engine.output_pending(), 46u);

    engine.advance(1ms);
    EXPECT_EQ(engine.take_output().size(), 11u);
    engine.advance(1ms);
    EXPECT_EQ(engine.take_output().size(), 12u); // 23 by 2 ms: the first frame is out
    engine.advance(2ms);
    EXPECT_EQ(engine.take_output().size(), 23u); // 46 by 4 ms, nothing faster
    EXPECT_EQ(engine.output_pending(), 0u);

    // A signal block answer of 259 bytes takes about 22.5 ms.
    engine.receive(wire_frame(12, {}, zero_address));
    engine.advance(22ms);
    EXPECT_EQ(engine.take_output().size(), 253u);
    engine.advance(1ms);
    EXPECT_EQ(engine.take_output().size(), 6u);
}

// A flood fills the line without a gap: numbered texts of the length asked for, one after the other at
// 11520 bytes a second, and an answer still gets out between them.
TEST(Sim_faults, text_flood_sends_numbered_texts_back_to_back_at_the_line_rate) {
    Sim_engine engine(with_faults({.text_flood = 18}));
    Bytes stream;
    for (int ms = 0; ms < 1000; ++ms) {
        if (ms == 500)
            engine.receive(wire_frame(1, {}, zero_address));
        engine.advance(1ms);
        const Bytes out = engine.take_output();
        stream.insert(stream.end(), out.begin(), out.end());
    }
    // The first millisecond passes before the first frame is queued.
    EXPECT_NEAR(static_cast<double>(stream.size()), 11520.0, 30.0);
    Frame_parser receiver;
    std::vector<Frame> frames;
    receiver.feed(stream, frames);
    EXPECT_EQ(receiver.counts().skipped_bytes, 0u) << "nothing but frames on the line";
    int texts = 0;
    int pings = 0;
    for (const Frame& frame : frames) {
        if (frame.command() == cmd_ping_answer) {
            ++pings;
            continue;
        }
        ASSERT_EQ(frame.command(), cmd_text);
        ++texts;
        char expected[32];
        std::snprintf(expected, sizeof expected, "flood %07d xxxx", texts);
        EXPECT_EQ(std::string(frame.data().begin(), frame.data().end()), std::string(expected) + '\0')
            << "18 letters and the zero byte";
    }
    EXPECT_EQ(pings, 1);
    EXPECT_GE(texts, (11520 - 30 - 23) / 42) << "42-byte frames filling the second but for the answer";
}

// An idle line saves up no speed: a frame queued late still takes its full time.
TEST(Sim_faults, throttle_does_not_bank_idle_time) {
    Sim_engine engine(with_faults({.throttle = true}));
    engine.advance(10s);
    engine.receive(wire_frame(1, {}, zero_address));
    EXPECT_TRUE(engine.take_output().empty());
    engine.advance(1ms);
    EXPECT_EQ(engine.take_output().size(), 11u);
}

// The terminal's bytes take the line's time too: a frame is answered when its last byte has arrived at
// 11520 bytes a second, and a frame sent right after it waits for the line.
TEST(Sim_faults, throttle_receive_takes_bytes_at_the_line_rate) {
    Sim_engine engine(with_faults({.throttle_receive = true}));
    const Bytes ping = wire_frame(1, {}, zero_address);
    const auto line_time = [](std::size_t bytes) {
        return std::chrono::microseconds((static_cast<std::int64_t>(bytes) * 1'000'000 + 11519) / 11520);
    };
    engine.receive(ping);
    engine.receive(ping);
    EXPECT_EQ(engine.stats().frames_received, 0u);
    EXPECT_EQ(engine.input_pending(), 2 * ping.size());

    engine.advance(line_time(ping.size()) - 100us);
    EXPECT_EQ(engine.stats().frames_received, 0u) << "the last byte is still on the line";
    EXPECT_TRUE(engine.take_output().empty());
    engine.advance(100us);
    EXPECT_EQ(engine.stats().frames_received, 1u);
    EXPECT_EQ(engine.take_output(), ping_answer) << "the answer itself is not throttled";

    engine.advance(line_time(ping.size()) - 100us);
    EXPECT_EQ(engine.stats().frames_received, 1u) << "the second frame followed the first on the line";
    engine.advance(100us);
    EXPECT_EQ(engine.stats().frames_received, 2u);
    EXPECT_EQ(engine.input_pending(), 0u);

    // A 291-byte firmware write frame takes 25.3 ms; an idle line banks no speed for it.
    engine.advance(10s);
    const Bytes block = wire_frame(12, Bytes(291 - ping.size(), 0x55), zero_address);
    ASSERT_EQ(block.size(), 291u);
    engine.receive(block);
    engine.advance(25ms);
    EXPECT_EQ(engine.input_pending(), 3u);
    EXPECT_EQ(engine.stats().frames_received, 2u);
    engine.advance(1ms);
    EXPECT_EQ(engine.stats().frames_received, 3u);
}

TEST(Sim_faults, hang_up_drops_what_is_still_on_its_way_in) {
    Sim_engine engine(with_faults({.throttle_receive = true, .hang_up_after = 1s}));
    engine.advance(999ms);
    engine.receive(wire_frame(1, {}, zero_address));
    engine.advance(1ms);
    EXPECT_TRUE(engine.hung_up());
    EXPECT_EQ(engine.input_pending(), 0u);
    EXPECT_EQ(engine.stats().frames_received, 0u);
}

TEST(Sim_faults, hangs_up_after_the_set_time) {
    Sim_engine engine(with_faults({.throttle = true, .hang_up_after = 2s}));
    engine.advance(1999ms);
    engine.receive(wire_frame(1, {}, zero_address));
    EXPECT_FALSE(engine.hung_up());
    EXPECT_EQ(engine.output_pending(), 23u);
    engine.advance(1ms);
    EXPECT_TRUE(engine.hung_up());
    EXPECT_EQ(engine.output_pending(), 0u) << "what was on its way is lost";
    engine.receive(wire_frame(1, {}, zero_address));
    engine.advance(1s);
    EXPECT_TRUE(engine.take_output().empty());
    EXPECT_EQ(engine.stats().frames_received, 1u);
}

TEST(Sim_faults, switches_can_change_while_running) {
    Sim_engine engine(quiet_config());
    EXPECT_EQ(ping_times(engine, 1)[0], ping_answer);
    engine.faults().silent = true;
    EXPECT_TRUE(ping_times(engine, 1)[0].empty());
    engine.faults().silent = false;
    EXPECT_EQ(ping_times(engine, 1)[0], ping_answer);
}

TEST(Sim_own_text, comes_now_and_then_in_the_framing_last_used) {
    Sim_config config = quiet_config();
    config.text_every = 5s;
    Sim_engine engine(config);
    engine.advance(4999ms);
    EXPECT_TRUE(engine.take_output().empty());
    engine.advance(1ms);
    const auto first = split_frames(engine.take_output());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][4], 0);
    EXPECT_EQ(first[0][first[0].size() - 3], 0) << "the text ends in a zero byte";
    EXPECT_TRUE(checksum_ok(first[0]));

    // After a protocol-2 request the own texts go out in protocol 2 with their own counter.
    engine.receive(wire_frame(1, {}, zero_address, 77));
    engine.take_output();
    engine.advance(5s);
    const auto second = split_frames(engine.take_output());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][4], 0x80);
    EXPECT_EQ(second[0][21], 0);
    engine.advance(5s);
    EXPECT_EQ(split_frames(engine.take_output()).at(0)[21], 1);
}

// A clock jump of a minute brings one text, not twelve.
TEST(Sim_own_text, a_long_step_brings_one_text) {
    Sim_config config = quiet_config();
    config.text_every = 5s;
    Sim_engine engine(config);
    engine.advance(60s);
    EXPECT_EQ(split_frames(engine.take_output()).size(), 1u);
}

} // namespace
} // namespace ovex::sim::test
