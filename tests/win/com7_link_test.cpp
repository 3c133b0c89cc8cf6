/*
 * Checks the serial port object, and then the whole link built on it, against a simulated
 * controller at the other end of COM7. The first fixture calls the port directly: probing,
 * listing, opening, writing and taking bytes from its receive ring. The second stacks the link on
 * a recording wrapper around the same kind of port and advances it only through tick(), so the
 * tests can count in ticks instead of time. Both need the simulator to have started before a test
 * body runs, and both wait with a bound for bytes that arrive on another thread.
 */
#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "tests/link/link_fakes.h"
#include "tests/link/recording_link_port.h"
#include "tests/win/sim_answers.h"
#include "tests/win/sim_peer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace ovex {
namespace {

using test::Bytes;
using test::eventually;
using test::make_frame;

class Recording_box final : public List_control {
public:
    void clear() override { items.clear(); }
    // Text and tip are appended together, so in a box filled once the selected index picks a name
    // and its own tip.
    void add_item(const std::string& text, const std::string& tip) override {
        items.push_back(text);
        tips.push_back(tip);
    }
    void set_selected_index(int index) override { selected = index; }

    std::vector<std::string> items;
    std::vector<std::string> tips;
    // Stays -1 until a selection is reported, which tells "none" from the first item, index 0.
    int selected = -1;
};

// The program's serial port object on COM7, the simulator on the other side.
class SerialOnCom7 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer_.started()) << peer_.why(); }

    // Waits until count bytes are in the ring, copies them by peeking and only then discards them;
    // later bytes stay for the next call. On a timeout it returns nothing and leaves the ring as
    // it was, so a comparison with the expected answer fails.
    Bytes take(std::size_t count) {
        Bytes got;
        if (!eventually([&] { return serial_.rx_count() >= count; }))
            return got;
        for (std::uint32_t offset = 0; offset < count; ++offset)
            got.push_back(serial_.rx_peek(offset));
        serial_.rx_discard(static_cast<std::uint32_t>(count));
        return got;
    }

    // Declared before the port object, so the simulator is up first and is destroyed last.
    test::Sim_peer peer_;
    serial serial_;
};

TEST_F(SerialOnCom7, ProbesFindCom7AndNothingWhereNoPortIs) {
    EXPECT_TRUE(serial::probe_port("COM7"));
    EXPECT_FALSE(serial::probe_port("COM42"));
    EXPECT_FALSE(serial::probe_port("COM07"));

    serial_.clear_port_list();
    serial_.build_port_list();
    const auto& names = serial_.port_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "COM7"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "COM42"), names.end());

    Recording_box box;
    serial_.select_by_name("COM7");
    serial_.fill_list_control(box);
    // Must stop the test when nothing was selected, because the next lines use the value as an
    // index.
    ASSERT_GE(box.selected, 0);
    EXPECT_EQ(box.items[box.selected], "COM7");
    EXPECT_EQ(box.tips[box.selected], "\\\\.\\COM7") << "the tool-tip shows the device path";

    ASSERT_TRUE(peer_.hang_up());
    EXPECT_FALSE(serial::probe_port("COM7")) << "the line has gone";
}

TEST_F(SerialOnCom7, OpensWritesReadsAndClosesOnTheSecondOpen) {
    serial_.clear_port_list();
    serial_.build_port_list();
    serial_.select_by_name("COM7");
    EXPECT_EQ(serial_.state_text(), "COM7 close");

    serial_.open_port(115200);
    ASSERT_TRUE(serial_.is_open());
    EXPECT_EQ(serial_.state_text(), "COM7 open");
    const Bytes echo = make_frame(3);
    serial_.write_bytes(echo.data(), static_cast<std::uint32_t>(echo.size()));
    EXPECT_EQ(take(test::sim_echo_answer().size()), test::sim_echo_answer());

    // Opening an open port closes it, so the third call is the one that shows the device can be
    // had again.
    serial_.open_port(115200);
    EXPECT_FALSE(serial_.is_open());
    EXPECT_EQ(serial_.state_text(), "COM7 close");
    serial_.open_port(115200);
    ASSERT_TRUE(serial_.is_open()) << "the port was given back";
}

// The whole link over COM7, ticked by hand. After a tick that wrote a frame, the simulator's whole answer
// is waited for before the codec looks, so the tick counts are exact.
class LinkOnCom7 : public testing::Test {
protected:
    LinkOnCom7() {
        test::write_file(dir_ / "OVEX.INI", "[com]\ncom=COM7\n");
        settings_ = std::make_unique<Tini_file>((dir_ / "OVEX.INI").string());
        link_ = std::make_unique<komunikace>(port_, *settings_, trace_, counter_);
        // Byte 4 of a frame holds the command; tick() uses it to work out how long an answer to
        // expect.
        port_.on_write = [this](const Bytes& frame) { written_.push_back(frame[4]); };
    }

    void SetUp() override { ASSERT_TRUE(peer_->started()) << peer_->why(); }

    // Commands other than 3 and 1 count as zero bytes, so tick() does not wait for an answer to
    // them.
    static std::size_t answer_size(std::uint8_t command) {
        return command == 3   ? test::sim_echo_answer().size()
               : command == 1 ? test::sim_ping_answer().size()
                              : 0;
    }

    void tick() {
        ++ticks_;
        written_.clear();
        // Both the ring's level and the watcher's state are read before link_step, since a write
        // made there sets write_busy itself. With 0 bytes unread and one echo sent, the wait ends
        // at 35 bytes, the length of the echo answer.
        const std::uint32_t before = serial_.rx_count();
        // A block refused by the watcher, or taken while no thread runs, is answered late or never.
        const bool taken = serial_.watcher().write_busy == 0 && serial_.watcher().running == 1;
        link_->link_step();
        std::size_t due = 0;
        for (const std::uint8_t command : written_)
            due += answer_size(command);
        // One late answer leaves the flag false for the rest of the test, so a single check at the
        // end covers every tick.
        if (due > 0 && taken)
            answers_in_time_ &= eventually([&] { return serial_.rx_count() >= before + due; });
        if (link_->receive_step())
            link_->frame_done();
    }

    // Ticks until the condition holds, at most limit ticks; true when it held.
    template <class Condition> bool tick_until(Condition condition, int limit) {
        // The condition is tested before each tick, so one that already holds costs no tick, and
        // once more after the last.
        for (int count = 0; count < limit && !condition(); ++count)
            tick();
        return condition();
    }

    std::unique_ptr<test::Sim_peer> peer_ = std::make_unique<test::Sim_peer>();
    test::Temp_dir dir_;
    std::unique_ptr<Tini_file> settings_;
    serial serial_;
    Serial_link_port serial_port_{serial_};
    test::Recording_link_port port_{serial_port_};
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    // Declared after the port, settings, trace and counter it is given, so it is destroyed before
    // them.
    std::unique_ptr<komunikace> link_;
    std::vector<std::uint8_t> written_;
    bool answers_in_time_ = true;
    int ticks_ = 0;
};

TEST_F(LinkOnCom7, OpensTheConfiguredPortAndKeepsTheControllerTalking) {
    tick();
    EXPECT_EQ(serial_.state_text(), "COM7 close");
    tick();
    ASSERT_TRUE(serial_.is_open());
    tick();
    tick();
    tick(); // tick 5 recognises the answer to the P_ECHO of tick 3
    EXPECT_EQ(link_->port_state_text(), "COM7 open  MIV-SIM 1.0");
    EXPECT_EQ(port_.frames_written, 1u);

    // Tick 5 plus 51 is tick 56, so the ping falls two ticks inside this bound.
    while (ticks_ < 58)
        tick();
    EXPECT_EQ(port_.frames_written, 2u) << "P_PING 51 ticks after the answer";
    EXPECT_EQ(link_->port_state_text(), "COM7 open  MIV-SIM 1.0");
    EXPECT_TRUE(answers_in_time_);
    EXPECT_EQ(settings_->ReadString("com", "com", ""), "COM7");
}

// The controller's line pulled away: the watcher ends by itself, the keep-alive finds no answer and the link
// closes the port, and the next try finds no line to open.
TEST_F(LinkOnCom7, ClosesThePortAfterAHangUp) {
    ASSERT_TRUE(tick_until([&] { return link_->port_state_text() == "COM7 open  MIV-SIM 1.0"; }, 10));
    ASSERT_TRUE(peer_->hang_up());
    // With running at 0, tick() no longer waits for answers that cannot come.
    ASSERT_TRUE(eventually([&] { return serial_.watcher().running == 0; })) << "the watcher saw the hang-up";
    EXPECT_TRUE(serial_.is_open()) << "the port object learns of it from the link only";

    ASSERT_TRUE(tick_until([&] { return !serial_.is_open(); }, 200));
    tick();
    EXPECT_FALSE(serial_.is_open()) << "no line to open";
    // The two separating spaces remain even when no controller text follows them.
    EXPECT_EQ(link_->port_state_text(), "COM7 close  ") << "the controller's text goes with the line";
}

} // namespace
} // namespace ovex
