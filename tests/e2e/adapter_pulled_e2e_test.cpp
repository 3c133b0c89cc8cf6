// The USB adapter pulled out and plugged back in (the simulator's pseudo-terminal closed, then a new one
// published under the same COM name) while the program's own main window polls the signals or writes
// firmware. The program must neither crash nor hang, must finish or abort the transfer cleanly and must
// reopen the link and resume polling by itself.
#include "app/Global_objects.h"
#include "app/Program_windows.h"
#include "link/Frame_format.h"
#include "signals/TconfEdit.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"
#include "tests/flash/run_tool.h"
#include "tests/serial/pty_ports.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <poll.h>

namespace ovex::test {
namespace {

using Shown = Recording_message_box::Shown;

const Shown abort_box{Message_kind::error, "Writing to the device"};
const QString open_line = "COM7 open  MIV-SIM 1.0";
const QString closed_line = "COM7 close  ";
constexpr std::uint32_t firmware_start = 0xA000;
constexpr std::uint8_t block_1_reply = 13;
constexpr std::uint8_t block_2_reply = 20;

// Firmware bytes that differ from address to address.
Bytes firmware_bytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::uint32_t state = 0x9E3779B9u ^ seed;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    bytes.back() = 0x5A;
    return bytes;
}

// Received signal replies, with the tick they were traced in.
class Reply_trace final : public Frame_trace {
public:
    explicit Reply_trace(const int& tick) : tick_(tick) {}

    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        const std::uint8_t command = frame[4] & 0x7F;
        if (direction == 1 && (command == block_1_reply || command == block_2_reply))
            replies.push_back(
                {tick_, command,
                 Bytes(frame + frame::data_offset(frame[4]), frame + length - frame::checksum_size)});
    }
    void log_text(std::string_view) override {}

    struct Reply {
        int tick;
        std::uint8_t command;
        Bytes data;
    };
    std::vector<Reply> replies;

    std::size_t replies_since(int tick) const {
        return static_cast<std::size_t>(std::count_if(
            replies.begin(), replies.end(), [tick](const Reply& reply) { return reply.tick > tick; }));
    }

private:
    const int& tick_;
};

// The program's objects and windows as the program builds them, the main window shown, against the
// simulated controller on COM7. Ticks are called by hand; between ticks the controller is served while its
// adapter is plugged in.
class Adapter_pulled : public testing::Test {
protected:
    Adapter_pulled() : engine(quiet_config()) {}

    static sim::Sim_config quiet_config() {
        sim::Sim_config config;
        config.text_every = std::chrono::seconds(0);
        return config;
    }

    void SetUp() override {
        ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok);
        write_file(dir / "OVEX.INI", "[com]\ncom=COM7\n");
        globals = std::make_unique<Global_objects>((dir / "OVEX.INI").string());
        windows = std::make_unique<Program_windows>(*globals);
        form().Timer1.stop();
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        globals->trace.bind(&trace);
        globals->box.bind(&box);
        form().set_dialog_runner([this](QFileDialog&) { return std::optional<QString>(chosen_file); });
        ASSERT_TRUE(tick_until([&] { return form().stav_portu->text() == open_line; }))
            << qPrintable(form().stav_portu->text());
    }

    void TearDown() override {
        windows.reset();
        globals.reset();
    }

    TSDIAppForm& form() { return windows->SDIAppForm; }

    void tick() {
        ++ticks;
        form().Timer1Timer();
        serve();
    }

    // A write still under way when the next tick sends would be refused by the port; a watcher that ended
    // on the hang-up took its write with it.
    void serve() {
        Tserial_event& watcher = globals->port.watcher();
        ASSERT_TRUE(
            eventually([&] { return watcher.write_busy.load() == 0 || watcher.running.load() == 0; }));
        if (!plugged)
            return;
        ASSERT_TRUE(pty.pump(engine));
        engine.advance(std::chrono::milliseconds(10));
        pollfd line{pty.fd(), POLLIN, 0};
        ::poll(&line, 1, 2);
        ASSERT_TRUE(pty.pump(engine));
    }

    bool tick_until(const std::function<bool()>& done, int max_ticks = 3000) {
        for (int count = 0; count < max_ticks && !HasFatalFailure(); ++count) {
            tick();
            if (done())
                return true;
        }
        return false;
    }

    void run_ticks(int count) {
        for (int i = 0; i < count && !HasFatalFailure(); ++i)
            tick();
    }

    void pull_adapter_out() {
        pty.close();
        ports.unpublish("COM7");
        plugged = false;
    }

    void plug_adapter_back() {
        ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok);
        plugged = true;
    }

    // Back by itself: the port reopened, the controller's echo on the status line, and signal replies coming
    // into the display again, the rows showing the latest block-1 reply.
    void expect_link_and_polling_back() {
        const int plugged_at = ticks;
        ASSERT_TRUE(tick_until([&] { return form().stav_portu->text() == open_line; }, 300))
            << qPrintable(form().stav_portu->text());
        ASSERT_TRUE(tick_until(
            [&] {
                return std::any_of(trace.replies.begin(), trace.replies.end(),
                                   [&](const Reply_trace::Reply& r) {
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
        EXPECT_EQ(form().stav_portu->text(), open_line) << "stays up";
        EXPECT_GE(trace.replies_since(settled), 200u / 25 - 1) << "a reply to every request";
    }

    std::string firmware_file(const Bytes& bytes) {
        const std::string binary = (dir / "firmware.bin").string();
        write_file(binary, std::string(bytes.begin(), bytes.end()));
        const std::string file = (dir / "fw.hex").string();
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%X", firmware_start);
        EXPECT_EQ(run_tool({"srec_cat", binary, "-binary", "-offset", offset, "-o", file, "-intel"}), 0);
        return file;
    }

    Bytes controller_bytes(std::uint32_t address, std::size_t count) {
        const auto memory = engine.bootloader().memory();
        return Bytes(memory.begin() + address, memory.begin() + address + static_cast<std::ptrdiff_t>(count));
    }

    bool busy() { return globals->service.busy(); }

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

    Temp_dir dir;
    Ports_dir ports;
    sim::Sim_engine engine;
    sim::Sim_pty pty;
    bool plugged = true;
    int ticks = 0;
    Reply_trace trace{ticks};
    Recording_message_box box;
    QString chosen_file;
    std::unique_ptr<Global_objects> globals;
    std::unique_ptr<Program_windows> windows;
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
        EXPECT_EQ(form().stav_portu->text() == closed_line, c.closed_meanwhile)
            << qPrintable(form().stav_portu->text());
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
    EXPECT_EQ(form().stav_portu->text(), closed_line) << qPrintable(form().stav_portu->text());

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
