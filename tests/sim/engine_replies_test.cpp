/*
 * Feeds request frames to a Sim_engine and compares what comes back byte for byte. A table of
 * Reply_case rows drives two parameterised tests, one in plain framing and one with sequence
 * bytes, so a new row is covered in both. The tests below the table cover what it cannot show: the
 * raw bytes of a frame, the address field, configured echo text, the limits of the wifi fields and
 * the log. They pass frames in with receive() and then collect the result with take_output() or
 * take_log().
 */
#include "tests/sim/sim_fixture.h"
#include "tools/miv_sim/Sim_service.h"

#include <algorithm>
#include <functional>

namespace ovex::sim::test {
namespace {

// Lays four texts into fixed fields of a 256-byte block: security at 0 (10 bytes), ssid at 10
// (34), key at 44 (65), ip at 109 (147). Unused bytes stay zero and so end each shorter text.
// Nothing is cut to size here, so callers must keep every text within its field; a longer one
// would spill into the next, or past the block for ip.
Bytes wifi_payload(const std::string& security, const std::string& ssid, const std::string& key,
                   const std::string& ip) {
    Bytes payload(256, 0);
    std::copy(security.begin(), security.end(), payload.begin());
    std::copy(ssid.begin(), ssid.end(), payload.begin() + 10);
    std::copy(key.begin(), key.end(), payload.begin() + 44);
    std::copy(ip.begin(), ip.end(), payload.begin() + 109);
    return payload;
}

// Builds a 12-byte head of little-endian length, address and status 1, then len bytes of 0xFF, as
// flash that was never written reads. For len 16 that makes 28 bytes.
Bytes erased_read_answer(std::uint32_t len, std::uint32_t address) {
    Bytes answer;
    put_le32(answer, len);
    put_le32(answer, address);
    put_le32(answer, 1);
    answer.insert(answer.end(), len, 0xFF);
    return answer;
}

struct Reply_case {
    const char* name;
    std::uint8_t command;
    Bytes data;
    // The answer's command and data; command -1 means no answer at all.
    int reply_command;
    // Takes the engine because some answers depend on its state at the time of asking. It is not
    // called for rows without an answer.
    std::function<Bytes(Sim_engine&)> reply_data;
};

Bytes fixed(const Bytes& bytes) {
    return bytes;
}

// Rows with reply command 0 expect a text. The clock data runs hour, minute, second, day, month,
// two-digit year, so {13, 5, 9, 14, 12, 26} reads back as 13:05:09 14.12.2026.
std::vector<Reply_case> reply_cases() {
    const auto constant = [](Bytes bytes) { return [bytes](Sim_engine&) { return bytes; }; };
    // The signal block is computed when the test runs, not here: it varies with engine.now(), and
    // no engine exists while the table is being built.
    const auto block = [](int number) {
        return [number](Sim_engine& engine) { return engine.signals().block(number, engine.now()); };
    };
    return {
        {"ping", 1, {}, 2, constant({})},
        {"echo", 3, {}, 4, constant(text_bytes("MIV-SIM 1.0"))},
        {"signals_1_read", 12, {}, 13, block(1)},
        {"signals_2_read", 19, {}, 20, block(2)},
        {"boot_read", 5, block_record(16, 0xA000), 6, constant(erased_read_answer(16, 0xA000))},
        {"boot_read_256_at_the_top", 5, block_record(256, 0xFFF00), 6,
         constant(erased_read_answer(256, 0xFFF00))},
        {"boot_write", 7, block_record(2, 0x5000, Bytes{0xAB, 0xCD}), 8,
         constant(fixed({2, 0, 0, 0, 0x00, 0x50, 0, 0, 1, 0, 0, 0}))},
        {"clock", 21, {13, 5, 9, 14, 12, 26}, 0, constant(text_bytes("clock set to 13:05:09 14.12.2026"))},
        {"clock_out_of_range",
         21,
         {24, 0, 0, 1, 1, 26},
         0,
         constant(text_bytes("clock not set: invalid time"))},
        {"clock_short", 21, {13, 5}, 0, constant(text_bytes("clock not set: invalid time"))},
        {"detection_all", 51, {0}, 0, constant(text_bytes("sensor detection started"))},
        {"detection_int1", 51, {1}, 0, constant(text_bytes("RF sensor int1 detection started"))},
        {"detection_int2", 51, {2}, 0, constant(text_bytes("RF sensor int2 detection started"))},
        {"detection_ext", 51, {3}, 0, constant(text_bytes("RF sensor ext detection started"))},
        {"detection_unknown", 51, {7}, 0, constant(text_bytes("sensor detection: unknown target 7"))},
        {"wifi_auto_empty", 100, Bytes(256, 0), 0,
         constant(text_bytes("wifi settings stored: AUTO, SSID \"\", IP \"\", no key"))},
        {"wifi", 100, wifi_payload("WPA2", "home", "xy", "192.168.1.10,5000"), 0,
         constant(
             text_bytes("wifi settings stored: WPA2, SSID \"home\", IP \"192.168.1.10,5000\", key set"))},
        {"wifi_short", 100, Bytes(6, 0), 0, constant(text_bytes("wifi settings refused: invalid length"))},
        // Commands the controller has no answer for, its own answers coming back among them.
        {"debug_command", 44, {2}, -1, constant({})},
        {"ping_answer", 2, {}, -1, constant({})},
        {"boot_read_without_record", 5, {1, 2, 3}, -1, constant({})},
    };
}

// Uses WithParamInterface rather than TestWithParam because Sim_test already brings the gtest base
// class, and a second one would make it ambiguous.
class Sim_replies : public Sim_test, public ::testing::WithParamInterface<Reply_case> {};

TEST_P(Sim_replies, answers_with_the_exact_frame) {
    const Reply_case& c = GetParam();
    const Bytes got = ask(c.command, c.data);
    if (c.reply_command < 0) {
        EXPECT_TRUE(got.empty());
        return;
    }
    // The expected data is made after the answer came, so the engine's clock must not move in
    // between or the signal rows would differ.
    EXPECT_EQ(got, wire_frame(static_cast<std::uint8_t>(c.reply_command), c.reply_data(engine)));
}

// Protocol 2 in, protocol 2 out: bit 7 set and the request's sequence byte.
TEST_P(Sim_replies, answers_protocol2_in_protocol2) {
    const Reply_case& c = GetParam();
    // 0 and 255 are the ends of the byte's range; 0 must still count as a sequence byte and not as
    // a missing one.
    for (const std::uint8_t sequence : {0, 5, 255}) {
        const Bytes got = ask(c.command, c.data, sequence);
        if (c.reply_command < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(got, wire_frame(static_cast<std::uint8_t>(c.reply_command), c.reply_data(engine),
                                  sim_address, sequence));
    }
}

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, Sim_replies, ::testing::ValuesIn(reply_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sim_reply_bytes, ping_answer_byte_for_byte) {
    Sim_engine engine(quiet_config());
    engine.receive(wire_frame(1, {}, zero_address));
    // Written out by hand so the check does not lean on wire_frame for the answer. The length
    // 0x0017 is all 23 bytes, and the checksum is 0xFFFF minus the sum of the bytes before it:
    // 0xFFFF - 0x031C = 0xFCE3.
    const Bytes expected{0x28, 0x93, 0x00, 0x17, 0x02, 0x4D, 0x49, 0x56, 0x2D, 0x53, 0x49, 0x4D,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0xFC, 0xE3};
    EXPECT_EQ(engine.take_output(), expected);
}

// The controller's own address goes out whatever address the terminal used.
TEST(Sim_reply_bytes, every_answer_carries_the_controllers_own_address) {
    Sim_config config = quiet_config();
    config.address = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Sim_engine engine(config);
    const Address other{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    for (const std::uint8_t command : {1, 3, 12, 19}) {
        engine.receive(wire_frame(command, {}, other));
        const Bytes got = engine.take_output();
        // The address fills bytes 5 to 20, so a shorter answer must stop the test before the
        // comparison reads past its end.
        ASSERT_GE(got.size(), 21u);
        EXPECT_TRUE(std::equal(config.address.begin(), config.address.end(), got.begin() + 5));
    }
}

TEST(Sim_reply_bytes, echo_text_is_configurable_and_zero_terminated) {
    Sim_config config = quiet_config();
    config.echo_text = "ABC";
    Sim_engine engine(config);
    engine.receive(wire_frame(3, {}, zero_address));
    EXPECT_EQ(engine.take_output(), wire_frame(4, Bytes{'A', 'B', 'C', 0}));
}

// The key may be anything, even unterminated to the end of its field: it shows up nowhere.
TEST(Sim_wifi, never_echoes_the_key) {
    const std::string key(65, 'K');
    Bytes payload = wifi_payload("WPA2", "home", "", "10.0.0.1,80");
    // Fills all 65 key bytes, leaving no zero before the ip field at 109.
    std::fill(payload.begin() + 44, payload.begin() + 109, 'K');
    Sim_engine engine(quiet_config());
    engine.receive(wire_frame(100, payload, zero_address));
    const Bytes out = engine.take_output();
    ASSERT_FALSE(out.empty());
    // Built from iterators, the string keeps the frame's zero bytes, so the search covers the
    // whole frame.
    const std::string wire(out.begin(), out.end());
    EXPECT_EQ(wire.find("KKKK"), std::string::npos);
    EXPECT_NE(wire.find("key set"), std::string::npos);
    for (const std::string& line : engine.take_log())
        EXPECT_EQ(line.find("KKKK"), std::string::npos) << line;
}

// Fields never run into each other: an unterminated name stops at its own field end.
TEST(Sim_wifi, reads_each_field_within_its_width) {
    Bytes payload(256, 0);
    std::fill(payload.begin(), payload.end(), 'x');
    // These fills leave 10 'x', 34 'S', 65 'K' and 147 'I' with no zero anywhere, so only the
    // field widths can end a text.
    std::fill(payload.begin() + 10, payload.begin() + 44, 'S');
    std::fill(payload.begin() + 44, payload.begin() + 109, 'K');
    std::fill(payload.begin() + 109, payload.end(), 'I');
    const std::string text = wifi_answer(payload);
    EXPECT_EQ(text, "wifi settings stored: " + std::string(10, 'x') + ", SSID \"" + std::string(34, 'S') +
                        "\", IP \"" + std::string(147, 'I') + "\", key set");
}

TEST(Sim_wifi, control_bytes_in_a_name_are_shown_as_question_marks) {
    // Newline and escape are each replaced one for one, and the empty security field reads as
    // AUTO.
    const std::string text = wifi_answer(wifi_payload("", "a\nb\x1b", "", ""));
    EXPECT_EQ(text, "wifi settings stored: AUTO, SSID \"a?b?\", IP \"\", no key");
}

TEST(Sim_log, one_short_line_per_frame) {
    Sim_engine engine(quiet_config());
    engine.receive(wire_frame(7, block_record(256, 0xA000, Bytes(256, 1)), zero_address, 9));
    engine.receive(wire_frame(44, {}, zero_address));
    // The 256 data bytes appear only as address+length, and a command without a name is logged by
    // its number.
    const std::vector<std::string> expected{"<- P_BOOTLOADER_WRITE [p2 seq 9] 0x00A000+256",
                                            "-> P_BOOTLOADER_WRITE_A [p2 seq 9] status 1", "<- command 44",
                                            "   not answered"};
    EXPECT_EQ(engine.take_log(), expected);
    // Taking the log also empties it.
    EXPECT_TRUE(engine.take_log().empty());
}

} // namespace
} // namespace ovex::sim::test
