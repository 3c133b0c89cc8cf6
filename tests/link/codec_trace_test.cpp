/*
 * Checks what the codec reports about a frame: its bytes, its direction, a label and, for text
 * frames, the text. Sent frames reach the trace through send_frame, while other tests call
 * trace_frame directly, so the port's receive side stays out of it. The first group records the
 * calls themselves. The second puts a real Trace_log behind the codec and compares the finished
 * lines in the panes, where the display options decide what is shown.
 */
#include "log/Trace_log.h"
#include "tests/link/codec_fixture.h"
#include "tests/link/recording_panes.h"

namespace ovex {
namespace {

using test::Bytes;
using test::make_frame;
using test::text_bytes;
using test::Traced_frame;
using Trace = test::Codec;

// Bit 7 is not masked off before the lookup: 0x81 has command number 1 but is not labelled as a
// ping. Likewise 0x80 is not a text frame, although its number is 0, so the text pane stays empty.
TEST_F(Trace, LabelFollowsTheWholeCommandByte) {
    struct Case {
        std::uint8_t command_byte;
        const char* label;
    };
    const Case cases[] = {
        {1, "    <P_PING>"},
        {2, "    <P_PING_A>"},
        {3, "    <P_ECHO>"},
        {4, "    <P_ECHO_A>"},
        {5, "    <P_BOOTLOADER_READ>"},
        {6, "    <P_BOOTLOADER_READ_A>"},
        {7, "    <P_BOOTLOADER_WRITE>"},
        {8, "    <P_BOOTLOADER_WRITE_A>"},
        {9, "    <P_RESET>"},
        {10, "    <P_NONE>"},
        {11, "    <unknown>"},
        {100, "    <unknown>"},
        {0x80, "    <unknown>"},
        {0x81, "    <unknown>"},
        {0xFF, "    <unknown>"},
    };
    for (const auto& c : cases) {
        // Direction 0 is a sent frame and 1 a received one; it is passed on unchanged and has no
        // effect on the label.
        for (std::uint8_t direction : {0, 1}) {
            trace_.frames.clear();
            const Bytes frame = make_frame(c.command_byte, {1, 2, 3});
            link_.trace_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), direction);
            EXPECT_EQ(trace_.frames, (std::vector<Traced_frame>{{frame, direction, c.label, ""}}))
                << "command byte " << int(c.command_byte);
        }
    }
    EXPECT_TRUE(trace_.texts.empty()) << "only text frames reach the text pane";
}

// The frame still lists all its bytes, but the text ends before the first zero: O, K, 0, x, y
// gives OK. An empty text is reported too, as an empty entry.
TEST_F(Trace, TextFrameShowsItsTextUpToTheFirstZeroByte) {
    struct Case {
        Bytes data;
        std::string text;
    };
    const Case cases[] = {
        {text_bytes("hello"), "hello"},
        {{'O', 'K', 0, 'x', 'y'}, "OK"},
        {{0, 'x'}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        trace_.frames.clear();
        trace_.texts.clear();
        const Bytes frame = make_frame(0, c.data);
        link_.trace_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), 1);
        // The detail has a blank in front of the text, while the text pane gets the text alone.
        EXPECT_EQ(trace_.frames, (std::vector<Traced_frame>{{frame, 1, "    <p_text>", " " + c.text}}));
        EXPECT_EQ(trace_.texts, std::vector<std::string>{c.text});
    }
}

TEST_F(Trace, SentTextFrameIsTracedLikeAReceivedOne) {
    const Bytes data = text_bytes("hi");
    // send_frame does the tracing itself, so one call produces both the frame entry with direction
    // 0 and the text entry.
    link_.send_frame(0, data.data(), 2);
    ASSERT_EQ(trace_.frames.size(), 1u);
    EXPECT_EQ(trace_.frames[0], (Traced_frame{make_frame(0, data), 0, "    <p_text>", " hi"}));
    EXPECT_EQ(trace_.texts, std::vector<std::string>{"hi"});
}

TEST_F(Trace, FramesTooShortForTheirFieldsReadNothingOutside) {
    // The command byte is the fifth, so four bytes end just before it and nothing is traced.
    const Bytes four{0x28, 0x93, 0x00, 0x04};
    link_.trace_frame(four.data(), 4, 1);
    EXPECT_TRUE(trace_.frames.empty()) << "no command byte, nothing to label";

    // A text frame cut before its checksum: no data, an empty text.
    const Bytes short_text{0x28, 0x93, 0x00, 0x17, 0x00, 'a', 'b'};
    link_.trace_frame(short_text.data(), 7, 1);
    ASSERT_EQ(trace_.frames.size(), 1u);
    EXPECT_EQ(trace_.frames[0].detail, " ");
    EXPECT_EQ(trace_.texts, std::vector<std::string>{""});
}

// The codec and the window's line builder together, as the program binds them.
class Window_trace : public testing::Test {
protected:
    // Hands the frame straight to the trace as a received one; port and checksum test are not
    // involved.
    void received(const Bytes& frame) {
        link_.trace_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), 1);
    }

    test::Fake_port port_;
    test::Recording_panes panes_;
    // Built after the panes it writes to and before the link that reports to it.
    Trace_log trace_{panes_};
    test::Recording_counter counter_;
    test::Temp_dir dir_;
    Tini_file settings_{(dir_ / "OVEX.INI").string()};
    komunikace link_{port_, settings_, trace_, counter_};
};

// The same frame is traced before and after the options change. The second log line loses the text
// but is still written, and the text pane receives OK both times.
TEST_F(Window_trace, TextFrameReachesTheTextPaneWhateverTheBoxesSay) {
    const Bytes ok = make_frame(0, {'O', 'K'});
    received(ok);
    panes_.options.psat_txt = false;
    panes_.options.StandardOFF = true;
    received(ok);

    EXPECT_EQ(panes_.log, (std::vector<std::string>{"-->     <p_text>  OK", "-->     <p_text>"}));
    EXPECT_EQ(panes_.txt, (std::vector<std::string>{"OK", "OK"}));
}

// Three frames are traced and one line remains. The plain ping and the received answer carry known
// labels and are left out; the protocol 2 ping goes out as 0x81, is labelled unknown and therefore
// stays.
TEST_F(Window_trace, StandardOffKeepsOurOwnProtocol2Pings) {
    panes_.options = {true, true, false, false, true};
    link_.send_frame(1, nullptr, 0);
    link_.set_protocol2(1);
    link_.send_frame(1, nullptr, 0);
    received(make_frame(2));

    EXPECT_EQ(panes_.log, std::vector<std::string>{"<-- 00     <unknown> "});
}

} // namespace
} // namespace ovex
