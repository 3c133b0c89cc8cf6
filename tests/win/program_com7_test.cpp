// The Windows program's own main window on COM7, the native simulated controller on the other side of the
// line. Ticks are driven by hand at the program's 10 ms pace: the controller is a separate process here, so
// every check waits for what the program shows, with a bound in ticks.
#include "link/Frame_format.h"
#include "signals/TconfEdit.h"
#include "support/recording_message_box.h"
#include "support/tick_until.h"
#include "tests/ui/shell_fixture.h"
#include "tests/win/sim_peer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace ovex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int relay = 36;
constexpr std::uint8_t block_1_reply = 13;
constexpr std::uint8_t block_2_reply = 20;

// The replies to the signal requests, as they came off the line.
class Reply_trace final : public Frame_trace {
public:
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        const std::uint8_t command = frame[4] & 0x7F;
        if (direction == 1 && (command == block_1_reply || command == block_2_reply)) {
            ++replies;
            const std::uint32_t data = frame::data_offset(frame[4]);
            if (command == block_1_reply && length >= data + 4 * (relay + 1) + frame::checksum_size)
                last_relay = T_signal::from_bytes(frame + data + 4 * relay);
        }
    }
    void log_text(std::string_view) override {}

    int replies = 0;
    std::optional<T_signal> last_relay;
};

class Program_on_windows_com7 : public Shell_test {
protected:
    // The main window serves the live signals itself, as in the program.
    Program_on_windows_com7() { signal_service.reset(); }

    void SetUp() override {
        ASSERT_TRUE(peer.started()) << peer.why();
        start("[com]\ncom=COM7\n");
        globals->trace.bind(&trace);
        globals->box.bind(&box);
        form().set_dialog_runner([this](QFileDialog&) { return std::optional<QString>(chosen_file); });
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    void TearDown() override { end_program(); }

    // One tick of the service timer, then the rest of its 10 ms for the line and the window.
    void tick() {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        ++ticks;
        form().Timer1Timer();
        QCoreApplication::processEvents();
        std::this_thread::sleep_until(next);
    }

    bool tick_until(const std::function<bool()>& done, int max_ticks = 3000) {
        return test::tick_until([this] { tick(); }, done, max_ticks);
    }

    bool busy() { return globals->service.busy(); }
    QString status() { return form().stav_portu->text(); }
    // The port open and the controller's echo answered.
    bool connected() { return status() == "COM7 open  MIV-SIM 1.0"; }

    // Clicks a command button and runs the transfer it started to its end.
    void run_command(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(busy()) << "started by the click";
        ASSERT_TRUE(tick_until([&] { return !busy(); }, 6000));
    }

    Bytes image_bytes(std::uint32_t address, std::uint32_t count) {
        return Bytes(globals->flash.at(address), globals->flash.at(address) + count);
    }

    Sim_peer peer;
    Reply_trace trace;
    Recording_message_box box;
    QString chosen_file;
    int ticks = 0;
};

TEST_F(Program_on_windows_com7, TheLinkOpensByItselfAndBothSignalBlocksAreShown) {
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    ASSERT_TRUE(tick_until([&] { return form().signal_display.has_both_blocks(); })) << trace.replies;
    EXPECT_GE(trace.replies, 2);
    EXPECT_FALSE(form().signal_display.row(relay)->value_edit->text().isEmpty());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Program_on_windows_com7, AForcedRelayIsWrittenAndTheControllerHoldsIt) {
    ASSERT_TRUE(tick_until([&] { return trace.last_relay.has_value(); }));
    TconfEdit& row = *form().signal_display.row(relay);
    const int before = row.value_edit->text().toInt();
    QTest::mouseClick(row.force_box, Qt::LeftButton);
    QTest::mouseClick(row.name_label, Qt::LeftButton);
    const int wanted = before == 0 ? 1 : 0;
    ASSERT_EQ(row.value_edit->text(), QString::number(wanted));

    // The controller's own replies report the relay forced to the new state.
    ASSERT_TRUE(tick_until([&] {
        return trace.last_relay && trace.last_relay->force() == 1 && trace.last_relay->value() == wanted;
    }));
    QTest::mouseClick(row.force_box, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return trace.last_relay && trace.last_relay->force() == 0; }));
}

TEST_F(Program_on_windows_com7, FirmwareIsWrittenThenVerifiesWithoutAMessage) {
    const char* firmware = std::getenv("OVEX_WINE_FIRMWARE");
    ASSERT_NE(firmware, nullptr) << "set by scripts/test_windows.sh: a firmware file made by srec_cat";
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    chosen_file = QStringLiteral("Z:") + QString::fromLocal8Bit(firmware).replace('/', '\\');
    run_command(form().wr_firmware_btn);
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
    run_command(form().verifi_firmware_btn);
    EXPECT_TRUE(box.shown.empty()) << "the controller holds the file";
}

TEST_F(Program_on_windows_com7, TheConfigurationIsSavedLoadedWrittenAndReadBack) {
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    // A configuration of the program's own: the simulated controller starts erased, and an erased window is
    // never written to a controller.
    Bytes known(0x4000);
    for (std::size_t i = 0; i < known.size(); ++i)
        known[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::copy(known.begin(), known.end(), globals->flash.at(0x5000));

    chosen_file = QString::fromStdString((dir / "known.miv1").string());
    QTest::mouseClick(form().config_pis_soubor, Qt::LeftButton);
    const std::string saved = read_file(dir / "known.miv1");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front(), 'S') << "an S-record file: " << saved.substr(0, 40);
    EXPECT_NE(saved.find("\r\n"), std::string::npos) << "CR LF line ends";

    // Loading clears the image first, so the bytes come back from the file alone.
    globals->flash.clear();
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    EXPECT_EQ(image_bytes(0x5000, 0x4000), known);
    run_command(form().config_pis_miv);
    EXPECT_TRUE(box.shown.empty());

    globals->flash.clear();
    run_command(form().config_cti_miv);
    ASSERT_TRUE(box.shown.empty());
    EXPECT_EQ(image_bytes(0x5000, 0x4000), known) << "what the controller holds after the write";
}

} // namespace
} // namespace ovex::test
