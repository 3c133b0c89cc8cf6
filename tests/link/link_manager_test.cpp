/*
 * Drives a komunikace object tick by tick against a fake port and compares what it asked of that
 * port, and on which tick, with exact expected lists. The fixture merges port calls and written
 * frames into one event list in the order they happened. A test calls start() first, because the
 * link and its settings do not exist before that, then alternates ticks with take_events(), which
 * empties the list for the next comparison while the tick numbers run on.
 */
#include "app/Ini_file.h"
#include "link/komunikace.h"
#include "support/temp_dir.h"
#include "tests/link/fake_port.h"
#include "tests/link/frames.h"
#include "tests/link/link_events.h"
#include "tests/link/link_fakes.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace ovex {
namespace {

using test::Bytes;
using test::Event;
using test::make_frame;

// The link manager against a port whose list, selection and opening are modelled; a tick is what the
// program's service tick does with the link. The controller, when it answers, answers at once, so its
// reply is in the buffer before the receive step of the same tick.
class LinkManager : public testing::Test {
protected:
    // An empty argument leaves the folder without a settings file, which models a first start. The
    // settings are created before the link because its constructor is given them.
    void start(const std::string& settings_file = {}) {
        if (!settings_file.empty())
            test::write_file(path_, settings_file);
        settings_ = std::make_unique<Tini_file>(path_.string());
        link_ = std::make_unique<komunikace>(port_, *settings_, trace_, counter_);
        port_.on_write = [this](const Bytes& frame) { controller_hears(frame); };
    }

    void tick() {
        note_calls(); // made between ticks
        // Counting up after the first note_calls() files calls made by the test body under the
        // tick that has just ended: a select_port() after tick 2 shows as {2, "select COM3"}.
        ++ticks_;
        link_->link_step();
        if (link_->receive_step())
            link_->frame_done(); // command numbers 8 and lower go no further
        note_calls();
    }

    void note_calls() {
        for (auto& call : std::exchange(port_.calls, {}))
            events_.push_back({ticks_, std::move(call)});
    }

    void ticks(int count) {
        for (int tick_count = 0; tick_count < count; ++tick_count)
            tick();
    }

    std::vector<Event> take_events() {
        note_calls();
        return std::exchange(events_, {});
    }

    void controller_hears(const Bytes& frame) {
        // Port calls made earlier in the same step are moved over first, otherwise the send would
        // be listed ahead of them.
        note_calls();
        events_.push_back({ticks_, "send " + std::to_string(frame[4])});
        if (!answering_ || !port_.open)
            return;
        if (frame[4] == 3)
            port_.feed(make_frame(4, {'M', 'I', 'V', 0}));
        else if (frame[4] == 1)
            port_.feed(make_frame(2));
    }

    test::Temp_dir dir_;
    const std::filesystem::path path_ = dir_ / "OVEX.INI";
    test::Fake_port port_;
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    std::unique_ptr<Tini_file> settings_;
    std::unique_ptr<komunikace> link_;
    bool answering_ = false;
    int ticks_ = 0;
    std::vector<Event> events_;
};

TEST_F(LinkManager, FirstStartWithoutSettingsWaitsForTheUsersPort) {
    port_.present = {"COM1", "COM3"};
    start();

    ticks(2);
    EXPECT_EQ(take_events(), (std::vector<Event>{{1, "clear"}, {1, "build"}, {1, "probe "}, {2, "probe "}}));
    EXPECT_FALSE(port_.open);

    link_->select_port("COM3", 115200);
    ticks(2);

    EXPECT_EQ(take_events(), (std::vector<Event>{{2, "select COM3"}, {3, "open 115200"}, {4, "send 3"}}));
    EXPECT_EQ(port_.writes, std::vector<Bytes>{make_frame(3)});
    EXPECT_EQ(settings_->ReadString("com", "com", ""), "COM3");
    EXPECT_TRUE(settings_->ReadBool("com", "open", false));
}

TEST_F(LinkManager, SettingsNamingAPresentPortOpenItOnTheSecondStep) {
    port_.present = {"COM1", "COM3"};
    start("[com]\ncom=COM3\n");

    tick();
    // The list is built twice within one step: once before the probe, and again after the probe
    // has found COM3, ahead of the selection.
    EXPECT_EQ(
        take_events(),
        (std::vector<Event>{
            {1, "clear"}, {1, "build"}, {1, "probe COM3"}, {1, "clear"}, {1, "build"}, {1, "select COM3"}}));
    EXPECT_FALSE(port_.open);
    tick();
    EXPECT_EQ(take_events(), (std::vector<Event>{{2, "open 115200"}}));
    EXPECT_TRUE(port_.open);
    EXPECT_EQ(link_->link_state, link_open);
}

TEST_F(LinkManager, SilentControllerIsDroppedOnThe50thTickAndRetriedOnThe51st) {
    port_.present = {"COM3"};
    start("[com]\ncom=COM3\n");
    ticks(2); // opened on the second tick: the first tick in state 1 is tick 3
    take_events();

    // Tick 3 starts a 50 tick count, so the port closes on 3 + 49 = 52 and reopens on 53. The
    // second round runs from 54 to the close on 103, and the last tick here, 2 + 103 = 105,
    // reaches the first send of the third connection.
    ticks(103);

    EXPECT_EQ(take_events(), test::silent_controller_events);
}

TEST_F(LinkManager, AnsweringControllerGetsAKeepAlive51TicksAfterEachAnswer) {
    port_.present = {"COM3"};
    start("[com]\ncom=COM3\n");
    answering_ = true;
    ticks(2);
    take_events();

    ticks(3);
    EXPECT_EQ(link_->port_state_text(), "COM3 open  MIV") << "the answer came in on tick 4";
    ticks(400 - 5);

    // Each answer is recognised the tick after its request, and the next request goes out 51 ticks later.
    std::vector<Event> expected{{3, "send 3"}};
    // The first answer is recognised on tick 4, and 4 + 51 = 55. After that a period is 1 tick for
    // the answer plus 51, so requests fall on 55, 107, 159 and so on to 367; the next would be
    // 419, past the end.
    for (int tick = 55; tick <= 400; tick += 52)
        expected.push_back({tick, "send 1"});
    EXPECT_EQ(take_events(), expected);
    EXPECT_EQ(link_->link_state, link_open);
    EXPECT_EQ(link_->answer_credit, 2);
}

TEST_F(LinkManager, OpenFalseInTheSettingsNeverOpensThePort) {
    port_.present = {"COM3"};
    start("[com]\ncom=COM3\nopen=0\n");

    ticks(200);

    EXPECT_EQ(port_.selected, "COM3");
    EXPECT_EQ(link_->connect_request, 0);
    for (const auto& event : take_events())
        EXPECT_EQ(event.what.find("open"), std::string::npos) << event;
    EXPECT_TRUE(port_.writes.empty());
}

TEST_F(LinkManager, PortThatDoesNotOpenIsTriedOnEveryTick) {
    port_.present = {"COM3"};
    port_.refuse_open = true;
    start();
    tick();
    link_->select_port("COM3", 115200);
    // Drops the events of tick 1 and the selection, leaving just the attempts to open for the
    // comparison.
    take_events();

    ticks(3);

    EXPECT_EQ(take_events(),
              (std::vector<Event>{{2, "open 115200"}, {3, "open 115200"}, {4, "open 115200"}}));
    EXPECT_EQ(link_->port_state_text(), "COM3 close  ");
    EXPECT_EQ(settings_->ReadString("com", "com", "none"), "none") << "written only once the port is open";
}

TEST_F(LinkManager, ChosenPortTakesOverOnceTheSupervisionHasClosedTheOldOne) {
    port_.present = {"COM1", "COM3"};
    start("[com]\ncom=COM3\n");
    ticks(3);
    take_events();

    link_->select_port("COM1", 115200);
    EXPECT_FALSE(port_.open);
    EXPECT_EQ(link_->link_state, link_open) << "choosing a port does not change the link state";
    // The old port is closed already, but the 50 tick count that began on tick 3 still has to run
    // out on 52. That brings a second close, and COM1 opens on 53.
    ticks(50);

    EXPECT_EQ(take_events(),
              (std::vector<Event>{{3, "select COM1"}, {3, "close"}, {52, "close"}, {53, "open 115200"}}));
    EXPECT_EQ(port_.selected, "COM1");
    EXPECT_EQ(settings_->ReadString("com", "com", ""), "COM1");
}

TEST_F(LinkManager, PortStateTextCarriesTheEchoTextUpToItsEnd) {
    port_.present = {"COM3"};
    start("[com]\ncom=COM3\n");
    // With no port selected the state part is empty, leaving the two spaces that stand before the
    // echo text.
    EXPECT_EQ(link_->port_state_text(), "  ");
    ticks(2);
    const std::string abc = "ABC";
    std::copy(abc.begin(), abc.end() + 1, link_->echo_text.begin());
    EXPECT_EQ(link_->port_state_text(), "COM3 open  ABC");

    link_->echo_text.fill('x'); // no zero byte in the field
    EXPECT_EQ(link_->port_state_text(), "COM3 open  " + std::string(256, 'x'));

    port_.close_port();
    link_->link_state = link_closed;
    // With connect_request at 0 the tick leaves the port closed, so the cleared text is seen in
    // the closed state.
    link_->connect_request = 0;
    tick();
    EXPECT_EQ(link_->port_state_text(), "COM3 close  ") << "a closed link forgets the controller's text";
}

TEST_F(LinkManager, FillPortListShowsThePortList) {
    class Box : public List_control {
    public:
        void clear() override { items.clear(); }
        void add_item(const std::string& text, const std::string&) override { items.push_back(text); }
        void set_selected_index(int) override {}
        std::vector<std::string> items;
    } box;
    port_.present = {"COM1", "COM3"};
    start();
    // The first step builds the list, so one tick has to come before the box is filled.
    tick();
    link_->fill_port_list(box);
    EXPECT_EQ(box.items, (std::vector<std::string>{"COM1", "COM3"}));
}

} // namespace
} // namespace ovex
