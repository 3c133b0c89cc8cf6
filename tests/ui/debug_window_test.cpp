/*
 * Checks the debug window button by button against the bytes that reach the wire. debug_buttons
 * lists what each one must look like and send, and the parameterised test clicks through that
 * table once per framing. The remaining tests cover the window's showing and closing, and clicks
 * while no port is open.
 */
#include "tests/ui/service_wire_fixture.h"

#include "app/debug.h"

#include <QPushButton>

namespace ovex::test {
namespace {

// The button is held as a pointer to member, so the table needs no window; the test applies it to
// the live one with debug.*row.button.
struct Debug_button {
    QPushButton* TOknoDebug::*button;
    int top;
    const char* caption;
    std::uint8_t command;
    Bytes data;
};

const std::vector<Debug_button>& debug_buttons() {
    // The four ZD buttons share command 44 and differ only in their data, from none to a single 0,
    // 1 or 2. The long blocks are zeros because the window's data starts zeroed. The last row
    // sends 120 as two bytes, low byte first: 0x78, 0x00. The tops are 31 apart.
    static const std::vector<Debug_button> table = {
        {&TOknoDebug::BT_ZdDeakDotaz, 8, "ZD deaktivace dotaz", 44, {}},
        {&TOknoDebug::BT_ZdDeaktivovat, 39, "ZD deaktivovat", 44, {0}},
        {&TOknoDebug::BT_zdAktivovat, 70, "ZD aktivovat", 44, {1}},
        {&TOknoDebug::BT_ZdNahodit, 101, "ZD nahodit", 44, {2}},
        {&TOknoDebug::BT_KonfRD, 132, "Konf RD", 33, {}},
        {&TOknoDebug::BT_KonfWrUser, 163, "Konf WR user", 35, Bytes(256, 0)},
        {&TOknoDebug::BT_KonfWrInst, 194, "Konf WR inst", 36, Bytes(256, 0)},
        {&TOknoDebug::BT_korekceRD, 225, "Korekce RD", 38, {}},
        {&TOknoDebug::BT_KorekceWR, 256, "Korekce WR", 40, Bytes(64, 0)},
        {&TOknoDebug::SetSch120, 287, "SetSch 120", 48, {0x78, 0x00}},
    };
    return table;
}

// The parameter is the state of the "Protokol 2" box: true for protocol2, false for normal.
class Debug_commands : public Service_wire, public testing::WithParamInterface<bool> {};

// Every button, clicked twice, in the framing the main window's "Protokol 2" box chooses.
TEST_P(Debug_commands, every_button_sends_its_fixed_frame_at_every_click) {
    connect();
    set_protocol2(GetParam());
    TOknoDebug& debug = windows->OknoDebug;
    for (const Debug_button& row : debug_buttons()) {
        SCOPED_TRACE(row.caption);
        QPushButton* button = debug.*row.button;
        EXPECT_EQ(button->text(), row.caption);
        EXPECT_EQ(button->geometry(), QRect(8, row.top, 113, 25));
        // The second click must produce the same frame, so a button may not depend on anything the
        // first click left behind.
        for (int click_number = 0; click_number < 2; ++click_number) {
            const Bytes expected = expected_frame(row.command, row.data);
            EXPECT_EQ(wire_frame_of([&] { click(button); }), expected) << "click " << click_number + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, Debug_commands, testing::Bool(),
                         [](const auto& info) { return info.param ? "protocol2" : "normal"; });

TEST_F(Service_wire, the_debug_window_is_shown_at_start_with_its_zeroed_data_and_hides_when_closed) {
    connect();
    windows->show();
    TOknoDebug& debug = windows->OknoDebug;
    EXPECT_TRUE(debug.isVisible());
    EXPECT_TRUE(debug.isWindow());
    EXPECT_EQ(debug.windowTitle(), "Debug");
    EXPECT_EQ(debug.geometry().size(), QSize(684, 593));
    EXPECT_EQ(debug.font().family(), "Tahoma");
    EXPECT_EQ(debug.font().pixelSize(), 11);
    EXPECT_TRUE(
        std::all_of(debug.konf_data.begin(), debug.konf_data.end(), [](auto word) { return word == 0; }));
    EXPECT_TRUE(std::all_of(debug.korekce_data.begin(), debug.korekce_data.end(),
                            [](auto word) { return word == 0; }));

    // Closing only hides the window. The object lives on, which is why its button can be clicked
    // below.
    debug.close();
    EXPECT_FALSE(debug.isVisible());
    EXPECT_TRUE(form().isVisible()) << "closing it does not end the program";
    EXPECT_TRUE(windows->log_win.isVisible());
    // Its buttons still work from the program's side, and the window stays hidden.
    EXPECT_EQ(wire_frame_of([&] { debug.BT_KonfRD->click(); }), expected_frame(33, {}));
    EXPECT_FALSE(debug.isVisible());
}

// With no port open the frame goes to the link all the same: it is traced as sent.
TEST_F(Service_wire, a_click_without_an_open_port_hands_the_frame_to_the_link) {
    // Uses start and not connect, so the port stays closed and the trace is the place to look for
    // the frames.
    start();
    globals->trace.bind(&trace);
    ASSERT_FALSE(globals->service.is_open());
    QTest::mouseClick(windows->OknoDebug.BT_ZdNahodit, Qt::LeftButton);
    QTest::mouseClick(form().sensor_detection_ext, Qt::LeftButton);
    // Stops the test here if a frame is missing, since the lines below index into the list. The
    // second frame comes from the main window, which takes the same way to the link.
    ASSERT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(trace.frames[0].bytes, sim::test::wire_frame(44, Bytes{2}, sim::test::zero_address));
    EXPECT_EQ(trace.frames[1].bytes, sim::test::wire_frame(51, Bytes{3}, sim::test::zero_address));
    EXPECT_EQ(trace.frames[0].direction, 0);
}

} // namespace
} // namespace ovex::test
