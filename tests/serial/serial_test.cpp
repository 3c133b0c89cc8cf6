/*
 * Runs a serial object against pseudo-terminals published under COM names in a private folder.
 * Most tests follow one path: publish ports, clear and build the list, select a name, open it,
 * then look at the state text, the watcher's running flag and the calls made on a recording list
 * box. Bytes written by a peer reach the port's ring through the watcher and are read by count,
 * peek and discard. The last group opens no port: it fills the watcher's buffer itself and calls
 * the receive handler directly, so the size of each read is exact.
 */
#include "serial/serial.h"
#include "tests/serial/pty_ports.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ovex {
namespace {

using test::Bytes;
using test::counting_bytes;
using test::eventually;

// Writes down what the port list does to the box, one line per call.
class Recording_list : public List_control {
public:
    void clear() override { calls.push_back("clear"); }
    void add_item(const std::string& text, const std::string& tool_tip) override {
        calls.push_back("add " + text + " " + tool_tip);
    }
    void set_selected_index(int index) override { calls.push_back("select " + std::to_string(index)); }

    // Returns the calls so far and empties the log, so each check sees only what happened since
    // the previous take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
};

class SerialOnPty : public testing::Test {
protected:
    // Publishing a name a second time destroys the Pty held under it before, so a reference
    // returned earlier for that name is no longer valid.
    test::Pty& publish(const std::string& name) {
        ptys_[name] = std::make_unique<test::Pty>();
        ports_.publish(name, ptys_[name]->port_path());
        return *ptys_[name];
    }

    void build_list(const std::vector<std::string>& names) {
        for (const auto& name : names)
            publish(name);
        port_.clear_port_list();
        port_.build_port_list();
    }

    // The tool tip expected in the box is the path of the folder entry, not the pseudo-terminal it
    // points at.
    std::string entry(const std::string& name) const { return (ports_.path() / name).string(); }

    // Skips empty slots, so a result from here cannot show whether the names stand without gaps.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto& name : port_.port_names()) {
            if (!name.empty())
                names.push_back(name);
        }
        return names;
    }

    bool watcher_running() { return port_.watcher().running == 1; }

    // The order of these members matters: the folder is set up before port_ is constructed, and on
    // destruction port_ goes before the pseudo-terminals and the folder it uses.
    test::Ports_dir ports_;
    std::map<std::string, std::unique_ptr<test::Pty>> ptys_;
    serial port_;
    Recording_list box_;
};

TEST_F(SerialOnPty, ListsPresentPortsInAscendingOrder) {
    EXPECT_FALSE(port_.list_built());
    build_list({"COM10", "COM1", "COM3"});

    EXPECT_TRUE(port_.list_built());
    // The order goes by number: sorted as text, COM10 would come before COM3.
    EXPECT_EQ(listed(), (std::vector<std::string>{"COM1", "COM3", "COM10"}));
    EXPECT_EQ(port_.port_names()[2], "COM10") << "no gaps";

    port_.fill_list_control(box_);
    EXPECT_EQ(box_.take(),
              (std::vector<std::string>{"clear", "add COM1 " + entry("COM1"), "add COM3 " + entry("COM3"),
                                        "add COM10 " + entry("COM10")}));
    port_.fill_list_control(box_);
    EXPECT_TRUE(box_.take().empty()) << "the list goes into the box once per build";
}

TEST_F(SerialOnPty, ListsOnlyTheTwentyLowestOfMorePresentPorts) {
    std::vector<std::string> present;
    // Published from COM96 down to COM0, so keeping the first twenty in order of publishing would
    // give the wrong ones.
    for (int number = 96; number >= 0; number -= 4)
        present.push_back("COM" + std::to_string(number));
    ASSERT_EQ(present.size(), 25u);
    build_list(present);

    std::vector<std::string> expected;
    // Twenty names, COM0 to COM76; COM80 to COM96 must be left out.
    for (int number = 0; number < 80; number += 4)
        expected.push_back("COM" + std::to_string(number));
    EXPECT_EQ(listed(), expected);
}

TEST_F(SerialOnPty, RebuildAfterClearListsWhatIsPresentNow) {
    build_list({"COM1", "COM3"});
    // The pseudo-terminal itself stays alive in ptys_; only its name is withdrawn.
    ports_.unpublish("COM1");
    publish("COM2");
    port_.clear_port_list();
    port_.build_port_list();

    EXPECT_EQ(listed(), (std::vector<std::string>{"COM2", "COM3"}));
}

TEST_F(SerialOnPty, BuildingTheListStopsTheWatcherButLeavesTheStateAlone) {
    build_list({"COM3"});
    port_.select_by_name("COM3");
    port_.open_port(115200);
    ASSERT_TRUE(watcher_running());

    port_.clear_port_list();
    port_.build_port_list();
    // The watcher's running flag and is_open() are separate states: after a rebuild the port
    // reports open although nothing is watching it.
    EXPECT_FALSE(watcher_running());
    EXPECT_TRUE(port_.is_open());
}

TEST_F(SerialOnPty, SelectByNameClosesTheOpenPortAndSelectsInTheBox) {
    build_list({"COM1", "COM3", "COM10"});
    port_.fill_list_control(box_);
    box_.take();
    port_.select_by_name("COM10");
    port_.open_port(115200);
    ASSERT_TRUE(port_.is_open());
    ASSERT_TRUE(watcher_running());

    port_.select_by_name("COM3");
    EXPECT_FALSE(port_.is_open());
    EXPECT_FALSE(watcher_running());
    // An index into the ascending list: COM1 is 0, COM3 is 1, COM10 is 2.
    EXPECT_EQ(port_.selected(), 1);

    // A new selection waits for the next fill and is passed on once, without clearing the box.
    // Only the latest counts: COM10, selected earlier with no fill in between, never shows up as
    // "select 2".
    port_.fill_list_control(box_);
    EXPECT_EQ(box_.take(), std::vector<std::string>{"select 1"});
    port_.fill_list_control(box_);
    EXPECT_TRUE(box_.take().empty());
}

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class UnlistedName : public SerialOnPty, public testing::WithParamInterface<const char*> {};

TEST_P(UnlistedName, ClosesTheOpenPortAndKeepsTheSelection) {
    build_list({"COM1", "COM3", "COM10"});
    port_.select_by_name("COM10");
    // Uses up the pending "select 2", so that any call recorded later could come only from the
    // unlisted name.
    port_.fill_list_control(box_);
    box_.take();
    port_.open_port(115200);
    ASSERT_TRUE(port_.is_open());

    port_.select_by_name(GetParam());
    EXPECT_FALSE(port_.is_open());
    EXPECT_FALSE(watcher_running());
    EXPECT_EQ(port_.selected(), 2);
    port_.fill_list_control(box_);
    EXPECT_TRUE(box_.take().empty());
}

// Names match exactly: a change of case, a leading zero or a trailing space is enough to miss
// COM3.
INSTANTIATE_TEST_SUITE_P(Table, UnlistedName, testing::Values("COM4", "com3", "COM03", "COM3 ", "", "../x"));

TEST_F(SerialOnPty, StateTextThroughCloseAndOpen) {
    build_list({"COM1", "COM3"});
    EXPECT_EQ(port_.state_text(), "");
    EXPECT_FALSE(port_.has_selection());

    port_.open_port(115200);
    EXPECT_FALSE(port_.is_open()) << "nothing selected, nothing opened";

    port_.select_by_name("COM3");
    EXPECT_TRUE(port_.has_selection());
    EXPECT_EQ(port_.state_text(), "COM3 close");

    port_.open_port(115200);
    EXPECT_EQ(port_.state_text(), "COM3 open");
    EXPECT_TRUE(watcher_running());

    port_.open_port(115200);
    EXPECT_EQ(port_.state_text(), "COM3 close") << "open_port on an open port closes it";
    EXPECT_FALSE(watcher_running());

    port_.open_port(115200);
    EXPECT_EQ(port_.state_text(), "COM3 open");
    port_.close_port();
    EXPECT_EQ(port_.state_text(), "COM3 close");
    EXPECT_FALSE(watcher_running());
}

TEST_F(SerialOnPty, PortThatWentAwayStaysClosed) {
    build_list({"COM3"});
    port_.select_by_name("COM3");
    // The name stays in the built list and stays selected, so the failure shows up only when the
    // port is opened.
    ports_.unpublish("COM3");

    port_.open_port(115200);
    EXPECT_FALSE(port_.is_open());
    EXPECT_EQ(port_.state_text(), "COM3 close");
    EXPECT_FALSE(watcher_running());
}

TEST_F(SerialOnPty, BytesPassBothWays) {
    build_list({"COM7"});
    test::Pty& pty = *ptys_["COM7"];
    port_.select_by_name("COM7");
    port_.open_port(115200);
    ASSERT_TRUE(port_.is_open());

    // 1000 bytes stay below the 1023 the ring holds, so none is dropped even though nothing is
    // read until all are in.
    const Bytes from_peer = counting_bytes(1000, 200);
    pty.peer_write(from_peer);
    ASSERT_TRUE(eventually([&] { return port_.rx_count() == from_peer.size(); }));
    Bytes received;
    // Peeking removes nothing, so rx_count() holds still as the loop's bound until the discard
    // below.
    for (std::uint32_t offset = 0; offset < port_.rx_count(); ++offset)
        received.push_back(port_.rx_peek(offset));
    EXPECT_EQ(received, from_peer);
    port_.rx_discard(static_cast<std::uint32_t>(received.size()));
    EXPECT_EQ(port_.rx_count(), 0u);

    const Bytes to_peer = counting_bytes(1023, 50);
    port_.write_bytes(to_peer.data(), static_cast<std::uint32_t>(to_peer.size()));
    EXPECT_EQ(pty.peer_read(to_peer.size()), to_peer);
}

// A pulled USB adapter ends the watcher; the port still counts as open until it is closed, and then a new
// device under the same name opens.
TEST_F(SerialOnPty, AfterAHangUpANewPtyOpens) {
    build_list({"COM3"});
    port_.select_by_name("COM3");
    port_.open_port(115200);
    ASSERT_TRUE(port_.is_open());

    ptys_["COM3"]->hang_up();
    ASSERT_TRUE(eventually([&] { return !watcher_running(); }));
    EXPECT_EQ(port_.state_text(), "COM3 open");

    // Needed before the reopen: the port still counts as open, and open_port would only close it.
    port_.close_port();
    test::Pty& replacement = publish("COM3");
    port_.open_port(115200);
    ASSERT_EQ(port_.state_text(), "COM3 open");
    replacement.peer_write(Bytes{0x55, 0xAA});
    ASSERT_TRUE(eventually([&] { return port_.rx_count() == 2; }));
    EXPECT_EQ(port_.rx_peek(0), 0x55);
    EXPECT_EQ(port_.rx_peek(1), 0xAA);
}

// The handler is called directly here, as the watcher thread would, to hand it reads of any size.
class ReceiveHandler : public testing::Test {
protected:
    // Runs the handler on the test's own thread. The byte values wrap at 256, and count must not
    // exceed the size of read_buffer.
    void deliver(std::uint32_t count, std::uint8_t first) {
        Tserial_event& watcher = port_.watcher();
        for (std::uint32_t index = 0; index < count; ++index)
            watcher.read_buffer[index] = static_cast<std::uint8_t>(first + index);
        watcher.read_count = count;
        port_.on_watcher_event(watcher, Notification::data_received);
    }

    serial port_;
};

TEST_F(ReceiveHandler, TakesAtMost511BytesOfOneRead) {
    deliver(600, 0);
    ASSERT_EQ(port_.rx_count(), 511u);
    EXPECT_EQ(port_.rx_peek(0), 0);
    EXPECT_EQ(port_.rx_peek(510), static_cast<std::uint8_t>(510));
}

TEST_F(ReceiveHandler, OtherNotificationsTakeNothing) {
    Tserial_event& watcher = port_.watcher();
    // Offers one byte, so a handler that ignored the kind of notification would put it in the ring
    // and fail the test.
    watcher.read_count = 1;
    for (const Notification kind : {Notification::started, Notification::stopped, Notification::write_done})
        port_.on_watcher_event(watcher, kind);
    EXPECT_EQ(port_.rx_count(), 0u);
}

TEST_F(ReceiveHandler, FullRingKeepsTheOldestBytesUntilItHasRoomForALongPiece) {
    deliver(500, 0);
    deliver(500, 244); // continues the count: 500 mod 256
    deliver(100, 232); // 1000 mod 256; only 23 of these fit
    ASSERT_EQ(port_.rx_count(), 1023u);
    for (std::uint32_t offset = 0; offset < 1023; ++offset)
        ASSERT_EQ(port_.rx_peek(offset), static_cast<std::uint8_t>(offset)) << offset;

    // A few bytes read make no room for a piece long enough to hold a frame: what comes is dropped until
    // there is.
    port_.rx_discard(3);
    deliver(5, 0xF0);
    ASSERT_EQ(port_.rx_count(), 1020u);
    // Together with the 3 discarded before, this makes exactly refill_room bytes of space, the
    // least at which the ring takes bytes again.
    port_.rx_discard(Rx_ring::refill_room - 3);
    deliver(5, 0xF0);
    ASSERT_EQ(port_.rx_count(), 1023u - Rx_ring::refill_room + 5);
    // The oldest refill_room bytes are gone, and old byte 1022 is followed directly by 0xF0: the
    // five bytes dropped in between left no trace.
    EXPECT_EQ(port_.rx_peek(0), static_cast<std::uint8_t>(Rx_ring::refill_room));
    EXPECT_EQ(port_.rx_peek(1022 - Rx_ring::refill_room), static_cast<std::uint8_t>(1022));
    EXPECT_EQ(port_.rx_peek(1023 - Rx_ring::refill_room), 0xF0);
    EXPECT_EQ(port_.rx_peek(1027 - Rx_ring::refill_room), 0xF4);
}

} // namespace
} // namespace ovex
