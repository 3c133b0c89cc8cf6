// The USB adapter pulled out and plugged back in (the simulator's pseudo-terminal closed, then a new one
// published under the same COM name) while the program's own main window polls the signals or writes
// firmware. The program must neither crash nor hang, must finish or abort the transfer cleanly and must
// reopen the link and resume polling by itself.
#include "tests/e2e/program_on_com7.h"

#include "signals/TconfEdit.h"
#include "support/recording_notes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace ovex::test {
namespace {

using Shown = Recording_message_box::Shown;

const Shown abort_box{Message_kind::error, "Writing to the device"};
const QString closed_line = "COM7 close  ";

// The program as it starts, the main window shown and connected to the simulated controller on COM7. The
// adapter pulled out hangs up the controller's line, which then goes unserved.
class Adapter_pulled : public Program_on_com7 {
protected:
    Adapter_pulled() = default;
    explicit Adapter_pulled(const sim::Sim_config& config) : Program_on_com7(config) {}

    void SetUp() override {
        Program_on_com7::SetUp();
        if (!HasFatalFailure())
            connect_shown(trace);
    }

    void pull_adapter_out() {
        pty.close();
        ports.unpublish("COM7");
    }

    void plug_adapter_back() { ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok); }

    // Back by itself: the port reopened, the controller's echo on the status line, and signal replies coming
    // into the display again, the rows showing the latest block-1 reply.
    void expect_link_and_polling_back() {
        const int plugged_at = ticks;
        ASSERT_TRUE(tick_until([&] { return connected(); }, 300)) << qPrintable(status());
        ASSERT_TRUE(tick_until(
            [&] {
                return std::any_of(trace.replies.begin(), trace.replies.end(),
                                   [&](const Tick_trace::Reply& r) {
                                       return r.tick > plugged_at && r.command == block_1_reply;
                                   });
            },
            200))
            << "polling resumes";
        const Bytes& data = std::find_if(trace.replies.rbegin(), trace.replies.rend(), [](const auto& r) {
                                return r.command == block_1_reply;
                            })->data;
        for (int signal : {0, 3, 14}) {
            const T_signal sent = T_signal::from_bytes(data.data() + 4 * signal);
            EXPECT_EQ(form().signal_display.row(signal)->value_edit->text().toStdString(),
                      sent.value_text().value())
                << signal;
        }
        const int settled = ticks;
        run_ticks(200);
        EXPECT_TRUE(connected()) << "stays up";
        EXPECT_GE(trace.replies_since(settled), 200u / 25 - 1) << "a reply to every request";
    }

    // Starts a firmware write and ticks until the controller holds the first `written` bytes of it.
    void start_write_and_wait_until(const Bytes& firmware, std::uint32_t written) {
        chosen_file = QString::fromStdString(firmware_file(firmware));
        QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
        ASSERT_TRUE(busy());
        ASSERT_TRUE(tick_until([&] {
            return controller_bytes(firmware_start, written) ==
                   Bytes(firmware.begin(), firmware.begin() + written);
        }));
        ASSERT_TRUE(busy());
    }

    Tick_trace trace{ticks};
    // The program's own lines, once a test binds them.
    Recording_notes notes;
};

// Pulled out briefly (plugged back before the keep-alive supervision has given up on the port) or for long
// (the port closed, an open tried on every tick meanwhile).
TEST_F(Adapter_pulled, DuringSignalPollingTheLinkReopensAndPollingResumes) {
    const struct {
        const char* name;
        int pulled_ticks;
        bool closed_meanwhile;
    } cases[] = {{"briefly", 30, false}, {"for long", 400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = trace.replies.size();
        ASSERT_TRUE(tick_until([&] { return trace.replies.size() >= before + 2; }, 100)) << "polling runs";
        pull_adapter_out();
        const int pulled_at = ticks;
        run_ticks(c.pulled_ticks);
        EXPECT_EQ(trace.replies_since(pulled_at), 0u);
        EXPECT_EQ(status() == closed_line, c.closed_meanwhile) << qPrintable(status());
        EXPECT_FALSE(busy());
        plug_adapter_back();
        expect_link_and_polling_back();
        EXPECT_TRUE(box.shown.empty());
    }
}

TEST_F(Adapter_pulled, DuringAFirmwareWriteTheWriteAbortsWithItsBoxAndNothingIsLeftHalfDone) {
    const Bytes firmware = firmware_bytes(0x20000, 3);
    start_write_and_wait_until(firmware, 0x2000);
    pull_adapter_out();
    // Five time-outs of 100 ticks, with room to spare.
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 1000)) << "the transfer gives up";
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    EXPECT_FALSE(windows->progress_win.isVisible());
    EXPECT_NE(controller_bytes(firmware_start, firmware.size()), firmware) << "stopped part way";
    run_ticks(100);
    EXPECT_EQ(status(), closed_line) << qPrintable(status());

    plug_adapter_back();
    expect_link_and_polling_back();
    EXPECT_EQ(box.shown.size(), 1u) << "no second box";

    // The technician writes again, and this time the whole firmware arrives.
    box.shown.clear();
    QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
    ASSERT_TRUE(busy());
    ASSERT_TRUE(tick_until([&] { return !busy(); }));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(windows->progress_win.isVisible());
    EXPECT_EQ(controller_bytes(firmware_start, firmware.size()), firmware);
}

// The controller's side keeps every frame it takes, by name.
class Adapter_pulled_recorded : public Adapter_pulled {
protected:
    Adapter_pulled_recorded() : Adapter_pulled(recording_config()) {}

    static sim::Sim_config recording_config() {
        sim::Sim_config config = quiet_config();
        config.record_frames = true;
        return config;
    }

    std::vector<std::string> frames_taken() {
        std::vector<std::string> names;
        for (const sim::Frame& frame : engine.take_frames())
            names.push_back(sim::command_name(frame.command()));
        return names;
    }
};

// The block sent again while the adapter was out was taken by the port (frames are sent and forgotten) but
// never written; the write was reported as failed, so it must never reach the controller later: the next
// connection opens with the link's own echo request, and no firmware block comes at all. A signal poll may
// come first: the port opens in the link step and a poll due in that same tick goes out before the echo,
// which waits for the next tick's link step.
TEST_F(Adapter_pulled_recorded, AfterAFailedFirmwareWriteTheNextConnectionSendsNoLeftOverBlock) {
    const Bytes firmware = firmware_bytes(0x20000, 7);
    start_write_and_wait_until(firmware, 0x2000);
    pull_adapter_out();
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 1000)) << "the transfer gives up";
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    const Bytes written_before = controller_bytes(firmware_start, firmware.size());
    frames_taken();

    plug_adapter_back();
    ASSERT_TRUE(tick_until([&] { return connected(); }, 300)) << qPrintable(status());
    run_ticks(60);
    const std::vector<std::string> after = frames_taken();
    const auto echo = std::find(after.begin(), after.end(), "P_ECHO");
    ASSERT_NE(echo, after.end()) << "the link asks for the controller's echo";
    for (auto frame = after.begin(); frame != echo; ++frame)
        EXPECT_TRUE(*frame == "signals 1 read" || *frame == "signals 2 read") << *frame << " before the echo";
    EXPECT_EQ(std::count(after.begin(), after.end(), "P_BOOTLOADER_WRITE"), 0)
        << "first frames: "
        << testing::PrintToString(std::vector<std::string>(
               after.begin(), after.begin() + std::min<std::ptrdiff_t>(4, after.size())));
    EXPECT_EQ(controller_bytes(firmware_start, firmware.size()), written_before);
}

// The loss is told on the tick after the pull, in the session record, the status bar and the text pane, not
// when the link gives up on the silence; the write that went on after the port came back says so in its line.
TEST_F(Adapter_pulled, ALostPortIsToldAtOnceAndTheWriteThatWentOnSaysItWasReopened) {
    globals->notes.bind(&notes);
    const Bytes firmware = firmware_bytes(0x8000, 6);
    start_write_and_wait_until(firmware, 0x1000);
    pull_adapter_out();
    const std::string lost = "COM7 lost: waiting for it to come back";
    ASSERT_TRUE(tick_until(
        [&] { return std::find(notes.records.begin(), notes.records.end(), lost) != notes.records.end(); },
        3))
        << testing::PrintToString(notes.records);
    EXPECT_EQ(notes.notes, std::vector<std::string>{"COM7: lost, waiting for it to come back"});
    EXPECT_EQ(form().port_message->text(), "COM7: lost, waiting for it to come back");
    EXPECT_TRUE(form().port_message->isVisible());

    plug_adapter_back();
    ASSERT_TRUE(tick_until([&] { return !busy(); })) << "the transfer ends";
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(controller_bytes(firmware_start, firmware.size()), firmware);
    EXPECT_FALSE(form().port_message->isVisible());
    const auto write_line =
        std::find_if(notes.records.begin(), notes.records.end(),
                     [](const std::string& line) { return line.starts_with("Firmware write, "); });
    ASSERT_NE(write_line, notes.records.end()) << testing::PrintToString(notes.records);
    EXPECT_TRUE(write_line->find(": ok, ") != std::string::npos) << *write_line;
    EXPECT_TRUE(write_line->find(" s, port lost and reopened 1 time;") != std::string::npos) << *write_line;
    EXPECT_NE(std::find(notes.records.begin(), notes.records.end(), "COM7 reopened"), notes.records.end())
        << testing::PrintToString(notes.records);
}

// Plugged back while the outstanding block still waits out its time-outs: the link reopens, the block goes
// out again and the write completes.
TEST_F(Adapter_pulled, BackWithinTheTimeOutsTheFirmwareWriteCompletes) {
    const Bytes firmware = firmware_bytes(0x8000, 5);
    start_write_and_wait_until(firmware, 0x1000);
    pull_adapter_out();
    run_ticks(60);
    ASSERT_TRUE(busy());
    plug_adapter_back();
    ASSERT_TRUE(tick_until([&] { return !busy(); })) << "the transfer ends";
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(windows->progress_win.isVisible());
    EXPECT_EQ(controller_bytes(firmware_start, firmware.size()), firmware);
    expect_link_and_polling_back();
}

} // namespace
} // namespace ovex::test
