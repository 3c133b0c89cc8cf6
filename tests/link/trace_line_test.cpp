/*
 * Checks how one link frame and its label become one line of the trace. A line is the direction
 * mark, the optional hex bytes, the label and, with txt on, a blank and the detail; filtered
 * frames give no line at all. Frames and expected hex come from make_frame and hex_of, so they do
 * not depend on the code under test. The TraceLine tests call trace_line through line_for, while
 * the TraceLog tests go through Trace_log and read the result from Recording_panes.
 */
#include "log/Trace_line.h"
#include "log/Trace_log.h"
#include "tests/link/frames.h"
#include "tests/link/recording_panes.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

using test::Bytes;
using test::hex_of;
using test::make_frame;

// An empty optional means the options filtered the frame out, which differs from a line that has
// no text.
std::optional<std::string> line_for(const Bytes& frame, std::uint8_t direction, std::string_view label,
                                    std::string_view detail, const Trace_options& options) {
    return trace_line(frame.data(), static_cast<std::uint32_t>(frame.size()), direction, label, detail,
                      options);
}

// The flags are all bool and passed on by position, so their order must stay that of
// Trace_options; two swapped flags would still compile.
Trace_options options(bool txt, bool hex, bool headers, bool receive_only = false,
                      bool standard_off = false) {
    return {txt, hex, headers, receive_only, standard_off};
}

TEST(TraceLine, OptionsShapeTheLine) {
    const Bytes read_answer = make_frame(6, {0xAB, 0x01});
    const Bytes ping = make_frame(1);
    const Bytes text = make_frame(0, {'O', 'K'});
    const std::string label = "    <P_BOOTLOADER_READ_A>";
    struct Case {
        const Bytes* frame;
        std::uint8_t direction;
        std::string label;
        std::string detail;
        Trace_options options;
        std::optional<std::string> line;
    };
    // With txt on, a blank follows the label even when the detail is empty, hence the trailing
    // blanks. Without headers the hex runs from offset 21, after 5 header and 16 address bytes, up
    // to the two checksum bytes, so the 25-byte read answer shows just AB 01. With txt off the
    // detail is dropped, as in the last case.
    const Case cases[] = {
        {&read_answer, 1, label, "", options(true, true, true),
         "--> " + hex_of(read_answer, 0, 25) + label + " "},
        {&read_answer, 1, label, "", options(true, true, false), "--> AB 01 " + label + " "},
        {&read_answer, 1, label, "", options(false, true, false), "--> AB 01 " + label},
        {&read_answer, 1, label, "", options(false, true, true), "--> " + hex_of(read_answer, 0, 25) + label},
        {&read_answer, 1, label, "", options(true, false, true), "--> " + label + " "},
        {&read_answer, 1, label, "", options(false, false, false), "--> " + label},
        {&read_answer, 0, label, "", options(true, true, false), "<-- AB 01 " + label + " "},
        {&read_answer, 0, label, "", options(true, true, false, true), std::nullopt},
        {&read_answer, 1, label, "", options(true, false, false, true), "--> " + label + " "},
        // No data and no headers: the mark runs straight into the label.
        {&ping, 0, "    <P_PING>", "", options(false, true, false), "<--     <P_PING>"},
        {&text, 1, "    <p_text>", " OK", options(true, false, false), "-->     <p_text>  OK"},
        {&text, 1, "    <p_text>", " OK", options(false, true, false), "--> 4F 4B     <p_text>"},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        EXPECT_EQ(line_for(*c.frame, c.direction, c.label, c.detail, c.options), c.line) << "case " << index;
    }
}

TEST(TraceLine, FirstRunOptionsShowReceivedFramesOnly) {
    const Trace_options first_run;
    const Bytes ping = make_frame(2);
    // The trailing blank shows that txt is on by default.
    EXPECT_EQ(line_for(ping, 1, "    <P_PING_A>", "", first_run), "-->     <P_PING_A> ");
    EXPECT_EQ(line_for(ping, 0, "    <P_PING_A>", "", first_run), std::nullopt);
}

TEST(TraceLine, StandardOffHidesPingsAndSignalTrafficInBothDirections) {
    const Trace_options standard_off = options(true, false, false, false, true);
    // Going through all 256 values also catches a command hidden by mistake. The whole byte
    // counts: 0x01 is hidden, yet 0x81 must still show.
    for (int command_byte = 0; command_byte < 256; ++command_byte) {
        const bool standard = command_byte == 1 || command_byte == 2 || command_byte == 11 ||
                              command_byte == 12 || command_byte == 13 || command_byte == 18 ||
                              command_byte == 19 || command_byte == 20;
        const Bytes frame = make_frame(static_cast<std::uint8_t>(command_byte));
        for (std::uint8_t direction : {0, 1}) {
            EXPECT_EQ(line_for(frame, direction, "x", "", standard_off).has_value(), !standard)
                << "command byte " << command_byte << " direction " << int(direction);
        }
    }
}

TEST(TraceLine, WithoutHeadersProtocol2HexStartsAtTheSequenceByte) {
    // The sequence byte follows the address at offset 21 and the checksum starts at 22 in this
    // 24-byte frame, so the sequence byte is all that is left between them.
    const Bytes frame = make_frame(0x81, {}, {}, 0x3C);
    EXPECT_EQ(line_for(frame, 0, "    <unknown>", "", options(false, true, false)), "<-- 3C     <unknown>");
}

// The network key of a Wi-Fi frame: data offsets 44 to 108, whatever the framing.
TEST(TraceLine, WifiKeyNeverShowsInTheHexColumn) {
    Bytes payload(256, 0x11);
    std::fill(payload.begin() + 44, payload.begin() + 109, 0xEE);
    struct Case {
        Bytes frame;
        // Offset of the first data byte in the frame: 21, or 22 when a sequence byte precedes the
        // data. The hidden bytes are therefore frame offsets 65 to 129 in the first case and 66 to
        // 130 in the second.
        std::size_t data;
    };
    const Case cases[] = {
        {make_frame(100, payload), 21},
        {make_frame(0xE4, payload, {}, 7), 22},
    };
    for (const auto& c : cases) {
        const std::size_t end = c.frame.size();
        // The 65 key bytes are left out with no filler, so the bytes on either side of them become
        // neighbours. Without headers the hex still starts at 21 in both cases, which keeps the
        // sequence byte of the second.
        const std::string with_headers = hex_of(c.frame, 0, c.data + 44) + hex_of(c.frame, c.data + 109, end);
        const std::string without_headers =
            hex_of(c.frame, 21, c.data + 44) + hex_of(c.frame, c.data + 109, end - 2);
        for (std::uint8_t direction : {0, 1}) {
            const std::string mark = direction == 0 ? "<-- " : "--> ";
            EXPECT_EQ(line_for(c.frame, direction, "    <unknown>", "", options(false, true, true)),
                      mark + with_headers + "    <unknown>");
            EXPECT_EQ(line_for(c.frame, direction, "    <unknown>", "", options(true, true, false)),
                      mark + without_headers + "    <unknown> ");
        }
    }

    // Other commands show those bytes.
    const Bytes clock = make_frame(101, payload);
    const auto line = line_for(clock, 1, "    <unknown>", "", options(false, true, false));
    // The payload is the same, so only the command byte decides whether these bytes are hidden.
    EXPECT_NE(line->find("EE "), std::string::npos);
}

TEST(TraceLine, LongLinesAreCutAt1023Characters) {
    struct Case {
        Bytes frame;
        std::string detail;
    };
    Bytes long_text(277, 'T');
    const Case cases[] = {
        {make_frame(7, Bytes(1000, 0x5A)), ""},
        {make_frame(0, long_text), " " + std::string(277, 'T')},
        {make_frame(0x87, Bytes(999, 0xA5), {}, 1), ""},
    };
    for (const auto& c : cases) {
        // The cut can fall in any column. The 1023-byte frames are cut within the hex: 4
        // characters of mark and 339 whole bytes make 1021, leaving room for the two digits of the
        // next byte. The 300-byte text frame takes 4 + 900 + 8 = 912 characters before its detail,
        // of which 111 remain.
        const std::string whole = "--> " + hex_of(c.frame, 0, c.frame.size()) + "    <x> " + c.detail;
        ASSERT_GT(whole.size(), max_trace_line);
        const auto line = line_for(c.frame, 1, "    <x>", c.detail, options(true, true, true));
        ASSERT_TRUE(line);
        // The limit is written out here, so a changed max_trace_line does not move the expectation
        // along with it.
        EXPECT_EQ(*line, whole.substr(0, 1023));
    }

    // Just at the limit nothing is cut.
    const Bytes frame = make_frame(7, Bytes(300, 0x01)); // 4 + 323 * 3 = 973 characters of hex
    // The last 4 are the three characters of the label and the blank after it, which leaves 46 for
    // the detail.
    const std::string detail(1023 - 973 - 4, 'd');
    const auto line = line_for(frame, 1, "<x>", detail, options(true, true, true));
    EXPECT_EQ(line->size(), 1023u);
    EXPECT_EQ(line->substr(1023 - detail.size()), detail);
}

// What the controller writes cannot make a line that looks like the program's own, nor drive the terminal
// a saved log is shown on: its control characters show escaped, its letters in the code page as they are.
struct Hostile_text {
    const char* name;
    std::string text;
    std::string shown;
};

const Hostile_text hostile_texts[] = {
    {"a forged record", "\r\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok",
     "\\r\\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok"},
    {"terminal escapes and a bell", "\x1B[2J\x1B]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
    {"tab, delete, form feed", "a\tb\x7F\x0C", "a\\tb\\x7F\\x0C"},
    // Windows-1250: "Příliš žluťoučký kůň" and an ellipsis (0x85), which is a letter there.
    {"letters of the code page", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\x85",
     "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\x85"},
};

TEST(TraceLine, ControllerTextShowsItsControlCharactersEscaped) {
    // The text under test travels in the detail argument; the frame's own x stays unseen because
    // hex is off.
    const Bytes frame = make_frame(0, {'x'});
    for (const Hostile_text& c : hostile_texts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_for(frame, 1, "    <p_text>", " " + c.text, options(true, false, false)),
                  "-->     <p_text>  " + c.shown);
    }
    // An escape that would not fit whole is left out, so the line keeps its limit.
    const std::string detail = std::string(1023 - 17 - 3, 'd') + "\r\n";
    // Mark, label and blank take 17 characters and the d's 1003, so the escaped carriage return
    // ends at 1022. The escaped line feed needs two more and only one is left.
    const auto line = line_for(frame, 1, "    <p_text>", detail, options(true, false, false));
    EXPECT_EQ(line->size(), 1022u);
    EXPECT_EQ(line->substr(1018), "dd\\r");
}

TEST(TraceLog, ControllerTextGoesToTheTextPaneEscaped) {
    test::Recording_panes panes;
    Trace_log trace(panes);
    std::vector<std::string> shown;
    for (const Hostile_text& c : hostile_texts) {
        trace.log_text(c.text);
        shown.push_back(c.shown);
    }
    // Comparing whole lists also proves one pane line per call: the first text stays a single line
    // despite its line break.
    EXPECT_EQ(panes.txt, shown);
}

TEST(TraceLog, ReadsTheBoxesForEveryFrameAndAppendsToThePanes) {
    test::Recording_panes panes;
    Trace_log trace(panes);
    const Bytes ping = make_frame(1);

    trace.log_frame(ping.data(), 23, 0, "    <P_PING>", "");
    // The first call left nothing, since by default only received frames show. The same sent frame
    // now passes through the same Trace_log, which therefore must not keep a copy of the options
    // from its construction.
    panes.options.jen_prijem = false;
    trace.log_frame(ping.data(), 23, 0, "    <P_PING>", "");
    panes.options.StandardOFF = true;
    // This ping is received, so only StandardOFF can drop it.
    trace.log_frame(ping.data(), 23, 1, "    <P_PING>", "");
    trace.log_text("OK");

    EXPECT_EQ(panes.log, std::vector<std::string>{"<--     <P_PING> "});
    // Text reaches its own pane even with StandardOFF set, and does not appear in the log pane.
    EXPECT_EQ(panes.txt, std::vector<std::string>{"OK"});
}

} // namespace
} // namespace ovex
