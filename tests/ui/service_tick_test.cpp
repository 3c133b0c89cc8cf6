/*
 * Runs the program one tick at a time against the simulated controller on COM7 and checks what a
 * single tick does: listing ports, connecting, reporting a refused port, tracing frames and
 * passing them on. Recorders stand where the block transfer, the live signals and usually the
 * frame trace would be. Those for the transfer and the signals stamp each hook call with the
 * fixture's tick counter, so a test can tell whether two things happened in the same tick. A test
 * calls start_with before its first tick, because the recorders reach the link through pointers
 * that are set there.
 */
#include "tests/e2e/program_on_com7.h"

#include "tests/link/link_fakes.h"
#include "tests/sim/wire.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <sstream>

namespace ovex::test {
namespace {

using sim::test::block_record;
using sim::test::wire_frame;

// What the link's current frame looked like when a hook was called.
struct Seen {
    // Compared with the tick in which the frame was traced, to show that both happened in one
    // tick.
    int tick;
    // The number without bit 7, while command_byte keeps the byte as received: a byte of 0x86
    // gives number 6. For a command without that bit, such as 9, the two are equal.
    std::uint8_t command_number;
    std::uint8_t command_byte;
    std::uint32_t data_length;
    bool operator==(const Seen&) const = default;
};

// Copies the values out while the hook is running, because the link drops the frame within the
// same tick and a later look would no longer find it.
Seen seen_now(int tick, const komunikace& link) {
    return {tick, link.command_number(), link.rx_command, link.data_length()};
}

// Takes the place of the block transfer. It never reports itself busy and ignores requests to
// read, write or verify, so what it records comes from the link's replies and steps alone. The
// reply hooks go through the link pointer and need it set first; step does not.
class Recording_transfer final : public Block_transfer {
public:
    explicit Recording_transfer(const int& tick) : tick_(tick) {}
    void mcu_read(const T_segment&) override {}
    void mcu_write(const T_segment&) override {}
    void mcu_verify(const T_segment&) override {}
    void on_read_reply() override { read_replies.push_back(seen_now(tick_, *link)); }
    void on_write_reply() override { write_replies.push_back(seen_now(tick_, *link)); }
    void step() override { ++steps; }
    bool busy() const override { return false; }

    const komunikace* link = nullptr;
    std::vector<Seen> read_replies;
    std::vector<Seen> write_replies;
    int steps = 0;

private:
    // A reference, not a copy: the stamp has to be the count at the moment of the hook, and the
    // counter moves on after this object is built.
    const int& tick_;
};

// Takes the place of the live signals. Blocks are stamped like the transfer's replies, and polls
// are only counted, to be held against the number of ticks.
class Recording_signals final : public Signal_service {
public:
    explicit Recording_signals(const int& tick) : tick_(tick) {}
    void take_block() override { blocks.push_back(seen_now(tick_, *link)); }
    void poll() override { ++polls; }

    const komunikace* link = nullptr;
    std::vector<Seen> blocks;
    int polls = 0;

private:
    const int& tick_;
};

// The program's objects and main window facing the simulated controller on COM7, the window not shown and
// the live signals served by a recorder.
class Service_tick : public Program_on_com7 {
protected:
    // The frames are traced into a recorder unless the terminal window is to show them.
    void start_with(const std::string& settings_text = {}, bool into_window = false) {
        // The recorder has to be in signal_service before start, which builds the windows around
        // the service it finds there. Ownership moves to the fixture, and the raw pointer is kept
        // only so that the tests can read what was recorded.
        auto recording = std::make_unique<Recording_signals>(ticks);
        signals = recording.get();
        signal_service = std::move(recording);
        start(settings_text);
        if (!into_window)
            globals->trace.bind(&trace);
        // Only possible after start, which creates the global objects. No tick may run before
        // these lines, or a hook would go through a null link.
        globals->transfer.bind(&transfer);
        transfer.link = &globals->link;
        signals->link = &globals->link;
    }

    // Direction 1 marks frames from the controller and 0 those sent to it. The frames are returned
    // as copies, so a result does not grow with later ticks; call it again for a new count.
    std::vector<Traced_frame> received() const {
        std::vector<Traced_frame> frames;
        for (const Traced_frame& frame : trace.frames) {
            if (frame.direction == 1)
                frames.push_back(frame);
        }
        return frames;
    }

    Recording_trace trace;
    Recording_transfer transfer{ticks};
    Recording_signals* signals = nullptr;
};

TEST_F(Service_tick, first_tick_lists_the_ports_and_sends_nothing_until_one_is_chosen) {
    start_with();
    tick(); // builds the port list
    EXPECT_EQ(form().com_number->count(), 0) << "the list is shown before the link builds it";
    // The second tick fills the box, because within one tick the window shows the list before the
    // link has built it.
    tick();
    QComboBox* ports_box = form().com_number;
    ASSERT_EQ(ports_box->count(), 1);
    EXPECT_EQ(ports_box->itemText(0), "COM7");
    EXPECT_EQ(ports_box->itemData(0, Qt::ToolTipRole).toString().toStdString(),
              (ports.path() / "COM7").string());
    // Listing a port does not choose it, even when it is the only one.
    EXPECT_EQ(ports_box->currentIndex(), -1);
    EXPECT_EQ(status().trimmed(), "");
    run_ticks(20);
    // Silence is checked at both ends: nothing was traced here and nothing reached the controller.
    EXPECT_TRUE(trace.frames.empty());
    EXPECT_EQ(engine.stats().frames_received, 0u);

    // The user picks the port.
    QTest::keyClicks(ports_box->lineEdit(), "COM7");
    // Return completes the entry. The choice is then also stored in the settings, as the port's
    // name and the open flag, which is what lets a later start connect by itself.
    QTest::keyClick(ports_box->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    EXPECT_EQ(globals->service.ini.ReadString("com", "com", ""), "COM7");
    EXPECT_TRUE(globals->service.ini.ReadBool("com", "open", false));
    ASSERT_FALSE(trace.frames.empty());
    EXPECT_EQ(trace.frames.front().direction, 0);
    EXPECT_EQ(trace.frames.front().label, "    <P_ECHO>");
}

TEST_F(Service_tick, a_stored_port_connects_by_itself_and_every_tick_runs_every_step) {
    start_with("[com]\ncom=COM7\n");
    // Waits for three answers so that the counter below has moved on from zero: with exactly three
    // received, it must read 2.
    ASSERT_TRUE(tick_until([&] { return connected() && received().size() >= 3; })) << qPrintable(status());
    EXPECT_EQ(form().com_number->currentText(), "COM7");
    EXPECT_EQ(received().front().label, "    <P_ECHO_A>");
    // The counter shows the candidate frames checked before the last one.
    EXPECT_EQ(form().test->text().toStdString(), std::to_string(received().size() - 1));
    // Compared with every tick since the start, so the ticks before the port was open count too:
    // neither step may wait for a connection.
    EXPECT_EQ(transfer.steps, ticks);
    EXPECT_EQ(signals->polls, ticks);
    EXPECT_TRUE(signals->blocks.empty()) << "keep-alive answers are the link's own";
}

// A device the system will not open as a serial port: the status line says only "close"; its tool-tip, the
// status bar and the terminal window say why, the window once although the open is tried every tick, and
// the reason goes once a port opens.
TEST_F(Service_tick, a_refused_port_keeps_its_status_line_and_tells_the_reason_where_it_is_seen) {
    // The null device can be opened but refuses terminal calls, which gives the "Inappropriate
    // ioctl" reason without any special hardware.
    ports.publish("COM5", "/dev/null");
    start_with("[com]\ncom=COM5\n");
    ASSERT_TRUE(tick_until([&] { return !form().stav_portu->toolTip().isEmpty(); })) << qPrintable(status());
    // Fifty further tries at opening. The exact comparison of the terminal text below would fail
    // if a second try had added its own line.
    run_ticks(50);
    const QString reason = QStringLiteral("Inappropriate ioctl for device: the device is not a serial port");
    EXPECT_EQ(status(), "COM5 close  ");
    EXPECT_EQ(form().stav_portu->toolTip(), reason);
    EXPECT_FALSE(form().port_message->isHidden());
    EXPECT_EQ(form().port_message->text(), "COM5: " + reason);
    const QPlainTextEdit* text_pane = windows->log_win.txt;
    EXPECT_EQ(text_pane->toPlainText(), "ovex: COM5: " + reason);

    QComboBox* ports_box = form().com_number;
    // Emptied first, so that the typed name does not join the stored COM5 in the box.
    ports_box->lineEdit()->clear();
    QTest::keyClicks(ports_box->lineEdit(), "COM7");
    QTest::keyClick(ports_box->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    EXPECT_EQ(form().stav_portu->toolTip(), "");
    EXPECT_TRUE(form().port_message->isHidden());
    EXPECT_EQ(text_pane->toPlainText(), "ovex: COM5: " + reason) << "nothing more to say";
}

// The log file alone is the session record: the port opened, the controller answering, falling silent (the
// link then closes and reopens the port twice a second: told once, then counted) and answering again.
TEST_F(Service_tick, the_log_file_records_the_port_opening_closing_and_reopening_once_each) {
    start_with("[com]\ncom=COM7\n[log_win]\nlog_file=1\n", true);
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    engine.faults().silent = true;
    run_ticks(600);
    EXPECT_TRUE(windows->log_win.txt->toPlainText().isEmpty())
        << "the port's comings and goings stay out of it";
    engine.faults().silent = false;
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    run_ticks(10);
    // Ended before the file is read, so that nothing is still being added to it.
    end_program();

    std::vector<std::string> told;
    const std::string file = read_file(
        dir / "logs" / ("ovex-" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "-COM7.log"));
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        // Picks the program's own remarks out of the log. The marker is 11 characters long with
        // its spaces, so at + 11 is where the message begins.
        if (const std::size_t at = line.find(" COM7 ovex "); at != std::string::npos)
            told.push_back(line.substr(at + 11));
    }
    // Must stop the test on a mismatch, since the lines below take the first four entries and then
    // index the fifth.
    ASSERT_EQ(told.size(), 5u) << file;
    EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + 4),
              (std::vector<std::string>{"COM7 opened", "COM7: the controller answers: MIV-SIM 1.0",
                                        "COM7 closed: the controller stopped answering", "COM7 reopened"}));
    // Matched by pattern because the number of reopens depends on how the silent stretch went.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^COM7: the controller answers: MIV-SIM 1\.0 \(after \d+ reopens\)$)"))
                    .match(QString::fromStdString(told[4]))
                    .hasMatch())
        << told[4];
}

TEST_F(Service_tick, the_terminal_window_shows_the_echo_request_once_receive_only_is_unchecked) {
    start_with("[com]\ncom=COM7\n", true);
    Tlog_win& terminal = windows->log_win;
    ASSERT_TRUE(terminal.jen_prijem->isChecked());
    // Unchecked before the first tick, since the request at the top of the log is an outgoing
    // frame, which receive-only leaves out.
    QTest::mouseClick(terminal.jen_prijem, Qt::LeftButton);
    ASSERT_FALSE(terminal.jen_prijem->isChecked());
    ASSERT_TRUE(tick_until([&] { return connected(); }));
    const QStringList lines = terminal.log->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "<--     <P_ECHO> ");
    EXPECT_EQ(lines[1], "-->     <P_ECHO_A> ");
}

TEST_F(Service_tick, frames_for_the_main_window_are_traced_handed_over_and_dropped_in_the_same_tick) {
    start_with("[com]\ncom=COM7\n");
    ASSERT_TRUE(tick_until([&] { return connected(); }));
    engine.faults().silent = true; // only the frames below come in now
    // Lets the answers already under way drain, so that the empty buffer checked for each case
    // speaks for that case's frame alone.
    ASSERT_TRUE(tick_until([&] { return globals->port.rx_count() == 0; }, 10));

    struct Case {
        std::uint8_t command;
        bool for_main_window;
    };
    // Commands 9, 10 and 14 go to the live signals. Command 2 is the counter-example: traced and
    // dropped, but handed to no one.
    for (const Case c : {Case{9, true}, Case{10, true}, Case{14, true}, Case{2, false}}) {
        SCOPED_TRACE(int(c.command));
        const Bytes frame = wire_frame(c.command, Bytes{1, 2, 3});
        controller_sends(frame);
        // The recorders keep adding up over the cases, so each case is measured from the counts it
        // starts with.
        const std::size_t traced_before = received().size();
        const std::size_t blocks_before = signals->blocks.size();
        ASSERT_TRUE(tick_until([&] { return received().size() > traced_before; }, 5));
        const int traced_in = ticks;
        EXPECT_EQ(received().back().bytes, frame);
        EXPECT_EQ(globals->port.rx_count(), 0u) << "dropped in the tick that traced it";
        if (c.for_main_window) {
            ASSERT_EQ(signals->blocks.size(), blocks_before + 1);
            EXPECT_EQ(signals->blocks.back(), (Seen{traced_in, c.command, c.command, 3}));
        } else {
            EXPECT_EQ(signals->blocks.size(), blocks_before);
        }
        // Two more ticks would trace the frame again if it were still in the buffer.
        tick();
        tick();
        EXPECT_EQ(received().size(), traced_before + 1) << "traced once";
    }
    EXPECT_TRUE(transfer.read_replies.empty());
    EXPECT_TRUE(transfer.write_replies.empty());
}

TEST_F(Service_tick, a_bootloader_read_answer_with_bit_7_set_is_offered_to_the_transfer) {
    start_with("[com]\ncom=COM7\n");
    ASSERT_TRUE(tick_until([&] { return connected(); }));
    globals->link.set_protocol2(1);
    const Bytes request = block_record(16, 0xA000);
    // Command 5 is answered by command 6. The answer's data is 28 bytes long: the 16 asked for and
    // 12 that come with them.
    ASSERT_TRUE(globals->service.send(5, request.data(), static_cast<std::uint32_t>(request.size())));
    ASSERT_TRUE(tick_until([&] { return !transfer.read_replies.empty(); }, 200));
    const Seen reply = transfer.read_replies.front();
    EXPECT_EQ(reply.command_number, 6);
    EXPECT_EQ(reply.command_byte, 0x86);
    EXPECT_EQ(reply.data_length, 12u + 16u);
    // Offered before it was traced, and traced in the same tick.
    const Traced_frame last = received().back();
    EXPECT_EQ(last.bytes[4], 0x86);
    // The wait stops right after the tick that delivered the reply, so an equal stamp means the
    // trace entry just read was made in that tick as well.
    EXPECT_EQ(reply.tick, ticks);
    EXPECT_TRUE(signals->blocks.empty());
    EXPECT_TRUE(transfer.write_replies.empty());
}

} // namespace
} // namespace ovex::test
