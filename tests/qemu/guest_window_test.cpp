// The program's own windows inside the QEMU guest, on COM33: the guest kernel's FTDI driver and a USB
// adapter that the host pulls out and plugs back in when this program asks for it on standard output
// ("ovex-guest-request: pull"). The terminal window logs to its file as a technician's would. Ticks are
// driven by hand at the program's 10 ms pace; every wait has a bound in ticks.
#include "app/Port_combo.h"
#include "link/Frame_format.h"
#include "support/recording_message_box.h"
#include "support/tick_until.h"
#include "tests/ui/shell_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace ovex::test {
namespace {

constexpr std::uint8_t block_1_reply = 13;
constexpr std::uint8_t block_2_reply = 20;

// Counts the signal replies on their way to the terminal window, which still traces and logs every frame.
class Counting_trace final : public Frame_trace {
public:
    explicit Counting_trace(Frame_trace& next) : next_(next) {}
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view hex, std::string_view text) override {
        const std::uint8_t command = frame[4] & 0x7F;
        if (direction == 1 && (command == block_1_reply || command == block_2_reply))
            ++replies;
        next_.log_frame(frame, length, direction, hex, text);
    }
    void log_text(std::string_view text) override { next_.log_text(text); }

    int replies = 0;

private:
    Frame_trace& next_;
};

class Window_on_com33 : public Shell_test {
protected:
    Window_on_com33() { signal_service.reset(); }

    void SetUp() override {
        start("[com]\ncom=COM33\n[log_win]\nlog_file=1\n");
        trace.emplace(windows->log_win.frame_trace());
        globals->trace.bind(&*trace);
        globals->box.bind(&box);
        form().show();
        windows->log_win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    void TearDown() override { end_program(); }

    void tick() {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        ++ticks;
        form().Timer1Timer();
        QCoreApplication::processEvents();
        std::this_thread::sleep_until(next);
    }

    bool tick_until(const std::function<bool()>& done, int max_ticks) {
        return test::tick_until([this] { tick(); }, done, max_ticks);
    }

    // The host acts on the line; the program goes on ticking meanwhile.
    static void ask_host(const char* what) {
        std::printf("ovex-guest-request: %s\n", what);
        std::fflush(stdout);
    }

    QString status() { return form().stav_portu->text(); }
    bool connected() { return status() == "COM33 open  MIV-SIM 1.0"; }
    bool busy() { return globals->service.busy(); }

    // The session log the terminal window has written, read after the program ended.
    std::string log_file() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.path().extension() == ".log")
                return read_file(entry.path());
        }
        return {};
    }

    std::optional<Counting_trace> trace;
    Recording_message_box box;
    int ticks = 0;
};

TEST_F(Window_on_com33, ConnectsByItselfPollsReadsTheConfigurationAndComesBackAfterAPullAndARePlug) {
    ASSERT_TRUE(tick_until([&] { return connected(); }, 1000)) << qPrintable(status());
    std::printf("figure: the window connected by itself on COM33 in %d ticks\n", ticks);
    // The drop-down shows what the adapter is, as the kernel's USB device says.
    const int item = form().com_number->findText("COM33");
    ASSERT_GE(item, 0);
    EXPECT_EQ(form().com_number->itemData(item, Port_item_delegate::description_role).toString(),
              "QEMU USB SERIAL, QEMU (0403:6001)");
    ASSERT_TRUE(tick_until([&] { return form().signal_display.has_both_blocks(); }, 300));

    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    ASSERT_TRUE(busy()) << "started by the click";
    const int read_from = ticks;
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 1000));
    std::printf("figure: the window's configuration read took %d ticks\n", ticks - read_from);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_TRUE(form().transfer_message->text().startsWith("Configuration read: 0x5000-0x8FFF, 64 blocks"))
        << qPrintable(form().transfer_message->text());
    const int replies_before = trace->replies;
    ASSERT_TRUE(tick_until([&] { return trace->replies > replies_before + 1; }, 200)) << "polling resumes";

    ask_host("pull");
    ASSERT_TRUE(tick_until([] { return !std::filesystem::exists("/dev/ttyUSB0"); }, 1000)) << "pulled out";
    const int gone_at = ticks;
    const QString lost = "COM33: lost, waiting for it to come back";
    ASSERT_TRUE(tick_until([&] { return form().port_message->text() == lost; }, 100))
        << qPrintable(form().port_message->text());
    std::printf("figure: the window said COM33 was lost %d ticks after the device went\n", ticks - gone_at);
    EXPECT_TRUE(form().port_message->isVisible());
    ASSERT_TRUE(tick_until([&] { return status() == "COM33 close  "; }, 300)) << qPrintable(status());
    ASSERT_TRUE(tick_until([&] { return form().stale_bar->isVisible(); }, 500))
        << "the values are marked old";
    const int replies_out = trace->replies;

    ask_host("plug");
    const int plugged_at = ticks;
    ASSERT_TRUE(tick_until([&] { return connected(); }, 1000)) << qPrintable(status());
    std::printf("figure: the window was connected again %d ticks after the re-plug was asked for\n",
                ticks - plugged_at);
    ASSERT_TRUE(tick_until([&] { return trace->replies > replies_out + 1; }, 300)) << "polling comes back";
    ASSERT_TRUE(tick_until([&] { return !form().stale_bar->isVisible(); }, 100));
    EXPECT_FALSE(form().port_message->isVisible()) << qPrintable(form().port_message->text());
    EXPECT_TRUE(box.shown.empty());

    end_program();
    const std::string log = log_file();
    for (const char* line :
         {" COM33 ovex COM33 opened (QEMU USB SERIAL, QEMU (0403:6001))\n",
          " COM33 ovex COM33: the controller answers: MIV-SIM 1.0\n",
          " COM33 ovex Configuration read, port COM33, 0x5000-0x8FFF: ok, 64 blocks, ",
          " COM33 ovex COM33 lost: waiting for it to come back\n", " COM33 ovex COM33 reopened"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
    EXPECT_EQ(log.find("stopped answering"), std::string::npos) << log;
}

} // namespace
} // namespace ovex::test
