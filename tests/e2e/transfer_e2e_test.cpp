// Firmware and configuration transfers through the real main window against the simulated controller.
#include "tests/e2e/program_on_com7.h"

#include "tests/flash/run_tool.h"
#include "tests/link/link_fakes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace ovex::test {
namespace {

using Shown = Recording_message_box::Shown;

const Shown abort_box{Message_kind::error, "Writing to the device"};
const Shown data_error_box{Message_kind::plain, "CHYBA DAT"};

Bytes as_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The program as it starts, the main window shown and connected to the simulated controller on COM7.
// Boxes are recorded; the progress window is the real one.
class Transfer_e2e : public Program_on_com7 {
protected:
    void SetUp() override {
        Program_on_com7::SetUp();
        if (!HasFatalFailure())
            connect_shown(trace);
    }

    // Clicks a command button and runs the transfer it started to its end.
    void run_command(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(busy()) << "started by the click";
        EXPECT_TRUE(windows->progress_win.isVisible());
        ASSERT_TRUE(tick_until([&] { return !busy(); }));
        EXPECT_FALSE(windows->progress_win.isVisible());
    }

    Bytes image_bytes(std::uint32_t address, std::uint32_t count) {
        return Bytes(globals->flash.at(address), globals->flash.at(address) + count);
    }

    // Written with the erased tail the window adds: the end of the page of the byte after the last used one
    // (so a firmware that ends on a page's last byte takes the next page too), plus 0x200.
    static std::uint32_t written_end(std::size_t firmware_size) {
        return ((firmware_start + static_cast<std::uint32_t>(firmware_size)) | 0xFF) + 0x200;
    }

    Recording_trace trace;
};

TEST_F(Transfer_e2e, FirmwareFilesMadeBySrecCatAreWrittenAndThenVerifyWithoutAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> format;
        std::size_t size;
    };
    const Case cases[] = {
        {"fw.hex", {"-intel"}, 0x2345},
        {"fw.s19", {"-motorola"}, 0x1F00},
        {"fw.s28", {"-motorola", "-address-length=3"}, 0x3001},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        // Memory that is not erased, so an erased tail must have been written to show.
        auto memory = engine.bootloader().memory();
        std::fill(memory.begin(), memory.end(), 0xA5);
        const Bytes firmware = firmware_bytes(c.size, seed++);
        chosen_file = QString::fromStdString(firmware_file(firmware, c.format, c.name));
        run_command(form().wr_firmware_btn);
        EXPECT_TRUE(box.shown.empty());
        const std::uint32_t end = written_end(c.size);
        EXPECT_EQ(controller_bytes(firmware_start, static_cast<std::uint32_t>(c.size)), firmware);
        EXPECT_EQ(controller_bytes(firmware_start + static_cast<std::uint32_t>(c.size),
                                   end - firmware_start - static_cast<std::uint32_t>(c.size)),
                  Bytes(end - firmware_start - c.size, 0xFF));
        EXPECT_EQ(controller_bytes(end, 0x100), Bytes(0x100, 0xA5)) << "written past the window";

        run_command(form().verifi_firmware_btn);
        EXPECT_TRUE(box.shown.empty()) << "the controller holds the file";
        EXPECT_EQ(windows->progress_win.text->text(), "Writing to the device")
            << "the text it was hidden with";
    }
}

TEST_F(Transfer_e2e, AByteChangedInTheControllerFailsTheVerify) {
    const Bytes firmware = firmware_bytes(0x1800, 7);
    chosen_file = QString::fromStdString(firmware_file(firmware, {"-intel"}, "fw.hex"));
    run_command(form().wr_firmware_btn);
    ASSERT_TRUE(box.shown.empty());

    engine.bootloader().memory()[firmware_start + 0x1234] ^= 0x10;
    QTest::mouseClick(form().verifi_firmware_btn, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return windows->progress_win.text->text() == "CHYBA DAT"; }));
    EXPECT_TRUE(busy()) << "the verify goes on after the mismatch";
    ASSERT_TRUE(tick_until([&] { return !busy(); }));
    EXPECT_EQ(box.shown, std::vector<Shown>{data_error_box});
}

TEST_F(Transfer_e2e, TheConfigurationAreaIsReadIntoTheImageAndSavedAsTheControllerHoldsIt) {
    const Bytes configuration = firmware_bytes(0x4000, 3);
    std::copy(configuration.begin(), configuration.end(), engine.bootloader().memory().begin() + 0x5000);
    run_command(form().config_cti_miv);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(image_bytes(0x5000, 0x4000), configuration);

    const std::string saved = (dir / "read.miv1").string();
    chosen_file = QString::fromStdString(saved);
    QTest::mouseClick(form().config_pis_soubor, Qt::LeftButton);
    const std::string out = (dir / "read.bin").string();
    ASSERT_EQ(run_tool({"srec_cat", saved, "-motorola", "-offset", "-0x5000", "-o", out, "-binary"}), 0);
    EXPECT_EQ(as_bytes(read_file(out)), controller_bytes(0x5000, 0x4000));
}

TEST_F(Transfer_e2e, AConfigurationFileIsWrittenBackToTheController) {
    const std::string binary = (dir / "config.bin").string();
    const Bytes configuration = firmware_bytes(0x4000, 11);
    write_file(binary, std::string(configuration.begin(), configuration.end()));
    const std::string file = (dir / "config.miv1").string();
    ASSERT_EQ(run_tool({"srec_cat", binary, "-binary", "-offset", "0x5000", "-o", file, "-motorola"}), 0);
    chosen_file = QString::fromStdString(file);
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    ASSERT_EQ(image_bytes(0x5000, 0x4000), configuration);

    run_command(form().config_pis_miv);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(controller_bytes(0x5000, 0x4000), configuration);
    EXPECT_EQ(controller_bytes(0x4F00, 0x100), Bytes(0x100, 0xFF));
    EXPECT_EQ(controller_bytes(0x9000, 0x100), Bytes(0x100, 0xFF));
}

// Time-outs count per operation, so four lost replies are what a transfer survives: 34 blocks with every
// tenth answer dropped.
TEST_F(Transfer_e2e, AControllerDroppingEveryTenthReplyStillCompletes) {
    engine.faults().drop_every = 10;
    const Bytes firmware = firmware_bytes(0x2000, 5);
    chosen_file = QString::fromStdString(firmware_file(firmware, {"-intel"}, "fw.hex"));
    const std::size_t dropped_before = engine.stats().frames_dropped;
    run_command(form().wr_firmware_btn);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_GE(engine.stats().frames_dropped - dropped_before, 3u);
    EXPECT_EQ(controller_bytes(firmware_start, 0x2000), firmware);
}

TEST_F(Transfer_e2e, AControllerHangingUpInTheMiddleEndsWithTheAbortBox) {
    const Bytes firmware = firmware_bytes(0x20000, 9);
    chosen_file = QString::fromStdString(firmware_file(firmware, {"-intel"}, "fw.hex"));
    QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
    ASSERT_TRUE(busy());
    ASSERT_TRUE(tick_until([&] { return engine.bootloader().memory()[firmware_start + 0x2000] != 0xFF; }));
    engine.faults().hang_up_after =
        std::chrono::duration_cast<std::chrono::seconds>(engine.now()) + std::chrono::seconds(1);
    // Five time-outs of 100 ticks, with room to spare; the loop would end on its own limit after a hang.
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 2000));
    EXPECT_TRUE(engine.hung_up());
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    // Beneath it, where the write stopped and what the controller is left with.
    ASSERT_EQ(box.details.size(), 1u);
    EXPECT_EQ(box.details[0].rfind("The write stopped at 0x000", 0), 0u) << box.details[0];
    const std::string::size_type up_to = box.details[0].find(
        "%): the controller did not answer.\nThe new firmware went to the controller up to 0x");
    ASSERT_NE(up_to, std::string::npos) << box.details[0];
    EXPECT_NE(box.details[0].find(" only: write it again.", up_to), std::string::npos) << box.details[0];
    // It went as far as the box says.
    const std::uint32_t last = static_cast<std::uint32_t>(
        std::stoul(box.details[0].substr(box.details[0].find("up to 0x") + 8, 8), nullptr, 16));
    ASSERT_GT(last, firmware_start);
    const std::uint32_t written = last + 1 - firmware_start;
    EXPECT_EQ(controller_bytes(firmware_start, written), Bytes(firmware.begin(), firmware.begin() + written));
    EXPECT_FALSE(windows->progress_win.isVisible());
    EXPECT_NE(controller_bytes(firmware_start, 0x20000), firmware) << "stopped part way";
    // The program goes on ticking.
    run_ticks(50);
    EXPECT_EQ(box.shown.size(), 1u);
}

// The periodic signal requests, in both framings.
bool signal_request(const Traced_frame& frame) {
    return frame.direction == 0 && is_signal_request(frame.bytes.at(4) & 0x7F);
}

TEST_F(Transfer_e2e, SignalPollingPausesWhileATransferRunsAndResumesAfter) {
    const auto requests_since = [&](std::size_t first) {
        return std::count_if(trace.frames.begin() + static_cast<std::ptrdiff_t>(first), trace.frames.end(),
                             signal_request);
    };
    ASSERT_TRUE(tick_until([&] { return requests_since(0) >= 2; }, 200)) << "polling runs before";

    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    const std::size_t started = trace.frames.size();
    int transfer_ticks = 0;
    ASSERT_TRUE(tick_until(
        [&] {
            ++transfer_ticks;
            return !busy();
        },
        1000));
    ASSERT_GT(transfer_ticks, 100) << "long enough for two polls of each block";
    EXPECT_EQ(requests_since(started), 0);
    EXPECT_TRUE(box.shown.empty());

    const std::size_t ended = trace.frames.size();
    EXPECT_TRUE(tick_until([&] { return requests_since(ended) >= 2; }, 60)) << "polling resumes";
}

} // namespace
} // namespace ovex::test
