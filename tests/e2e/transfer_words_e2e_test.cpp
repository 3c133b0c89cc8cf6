// What a transfer tells the technician and what it lets them do, through the real main window against the
// simulated controller: commands locked while it runs, the verify line in the terminal window's text pane,
// the status-bar word at its end, and the word when signal data stops coming.
#include "tests/e2e/program_on_com7.h"

#include "flash/Sha256.h"
#include "signals/TconfEdit.h"
#include "support/recording_notes.h"
#include "tests/link/link_fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace ovex::test {
namespace {

using Shown = Recording_message_box::Shown;

// Kind and text that the tests compare with box.shown. An aborted configuration read is expected
// to show this "Writing to the device" text too.
const Shown abort_box{Message_kind::error, "Writing to the device"};
const Shown data_error_box{Message_kind::plain, "CHYBA DAT"};

// Builds the tail of a verify line, for example "(file 4A, controller 5A)". The braces widen each
// byte to unsigned, the type %02X reads, and the result takes 24 of the 64 characters plus its
// terminator.
std::string hex_bytes(std::uint8_t file, std::uint8_t controller) {
    char text[64];
    std::snprintf(text, sizeof text, "(file %02X, controller %02X)", unsigned{file}, unsigned{controller});
    return text;
}

class Transfer_words : public Program_on_com7 {
protected:
    void SetUp() override {
        Program_on_com7::SetUp();
        if (!HasFatalFailure())
            connect_shown(trace);
        if (!HasFatalFailure())
            globals->notes.bind(&notes);
    }

    // Clicks, then ticks the simulation until the transfer is over. The button must start its
    // transfer within the click itself, since busy() is checked before a single tick. A failed
    // ASSERT leaves this helper but not the test that called it.
    void run_command(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(busy()) << "started by the click";
        ASSERT_TRUE(tick_until([&] { return !busy(); }));
    }

    // The firmware written to the controller, with its erased tail.
    void write_firmware(const Bytes& firmware) {
        // The path is set before the click, because the file dialog is answered while the click is
        // being handled.
        chosen_file = QString::fromStdString(firmware_file(firmware));
        run_command(form().wr_firmware_btn);
        ASSERT_TRUE(box.shown.empty());
    }

    // A hidden label reads as an empty string, so one comparison covers both text and visibility.
    // isVisible() also needs the parent windows to be shown.
    QString transfer_message() {
        return form().transfer_message->isVisible() ? form().transfer_message->text() : QString();
    }
    QString stale_message() {
        return form().stale_message->isVisible() ? form().stale_message->text() : QString();
    }

    std::vector<QPushButton*> locked_commands() {
        return {form().wr_firmware_btn, form().verifi_firmware_btn, form().config_cti_miv,
                form().config_pis_miv,  form().config_cti_soubor,   form().config_pis_soubor};
    }

    // Copies the bytes out of the program's image, so that a later comparison sees a change made
    // in between.
    Bytes image_bytes(std::uint32_t address, std::uint32_t count) {
        return Bytes(globals->flash.at(address), globals->flash.at(address) + count);
    }

    // Counts the recorded frames of direction 1 whose command, with its top bit masked off, is one
    // of the two block replies.
    std::size_t signal_replies() {
        return static_cast<std::size_t>(
            std::count_if(trace.frames.begin(), trace.frames.end(), [](const auto& f) {
                // Read before the direction is looked at, so frames of both directions need at
                // least five bytes; at() throws on a shorter one.
                const std::uint8_t command = f.bytes.at(4) & 0x7F;
                return f.direction == 1 && (command == block_1_reply || command == block_2_reply);
            }));
    }

    Recording_trace trace;
    Recording_notes notes;
};

// The pattern is anchored at both ends, so extra text before or after it fails. A literal bracket
// in a pattern needs its backslash doubled in the source.
void expect_matches(const QString& text, const char* pattern) {
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)))
                    .match(text)
                    .hasMatch())
        << qPrintable(text) << " against " << pattern;
}

// A click on "Cteni z MIV" used to abandon a running firmware write half way, and "Cteni ze souboru" cleared
// the image it was sending; "Zapis do souboru" saved an image that a read was still filling.
TEST_F(Transfer_words, CommandsThatWouldWreckARunningWriteAreDisabledAndAClickStillArrivingIsRefused) {
    const Bytes firmware = firmware_bytes(0x8000, 3);
    chosen_file = QString::fromStdString(firmware_file(firmware));
    int dialogs = 0;
    form().set_dialog_runner([&](QFileDialog&) {
        ++dialogs;
        return std::optional<QString>(chosen_file);
    });
    for (QPushButton* command : locked_commands())
        EXPECT_TRUE(command->isEnabled()) << qPrintable(command->text());

    QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
    ASSERT_TRUE(busy());
    ASSERT_TRUE(tick_until([&] {
        return controller_bytes(firmware_start, 0x1000) == Bytes(firmware.begin(), firmware.begin() + 0x1000);
    }));
    ASSERT_TRUE(busy());
    for (QPushButton* command : locked_commands())
        EXPECT_FALSE(command->isEnabled()) << qPrintable(command->text());
    EXPECT_TRUE(windows->progress_win.Cancel->isEnabled()) << "Cancel stays the way to end it early";

    const Bytes image = image_bytes(firmware_start, 0x8000);
    for (QPushButton* command : locked_commands())
        Q_EMIT command->clicked();
    EXPECT_EQ(dialogs, 1) << "no file asked for";
    EXPECT_EQ(image_bytes(firmware_start, 0x8000), image) << "the image being sent is untouched";

    ASSERT_TRUE(tick_until([&] { return !busy(); }));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(controller_bytes(firmware_start, 0x8000), firmware) << "the write ran to its end";
    for (QPushButton* command : locked_commands())
        EXPECT_TRUE(command->isEnabled()) << qPrintable(command->text());
}

// One line per verify in the controller-text pane; the box and its text stay as they were.
TEST_F(Transfer_words, AVerifySaysInTheTextPaneWhereTheControllerDiffers) {
    const Bytes firmware = firmware_bytes(0x1800, 7);
    write_firmware(firmware);
    EXPECT_TRUE(notes.notes.empty()) << "a completed write adds no line";
    EXPECT_EQ(transfer_message().toStdString().rfind("Firmware written: 0xA000-0xBAFE, 27 blocks, ", 0), 0u)
        << qPrintable(transfer_message());

    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> changes; // controller address, new byte
        std::string line;
        const char* message;
    };
    const std::uint8_t at_1234 = firmware[0x1234];
    const Case cases[] = {
        {"equal",
         {},
         "Verify: OK, 6911 bytes compared",
         "Firmware verified: 0xA000-0xBAFE, 27 blocks, \\d+\\.\\d s"},
        {"one byte",
         {{0xB234, static_cast<std::uint8_t>(at_1234 ^ 0x10)}},
         "Verify: 1 byte differs in 1 block, first at 0x0000B234 " +
             hex_bytes(at_1234, static_cast<std::uint8_t>(at_1234 ^ 0x10)),
         "Firmware verify failed, 1 byte differs: 0xA000-0xBAFE, 27 blocks, \\d+\\.\\d s"},
        {"several bytes, one in the erased tail",
         {{0xA100, static_cast<std::uint8_t>(~firmware[0x100])},
          {0xA101, static_cast<std::uint8_t>(~firmware[0x101])},
          {0xB7FF, static_cast<std::uint8_t>(~firmware[0x17FF])},
          {0xB900, 0x00}},
         "Verify: 4 bytes differ in 3 blocks, first at 0x0000A100 " +
             hex_bytes(firmware[0x100], static_cast<std::uint8_t>(~firmware[0x100])),
         "Firmware verify failed, 4 bytes differ: 0xA000-0xBAFE, 27 blocks, \\d+\\.\\d s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto&& memory = engine.bootloader().memory();
        std::copy(firmware.begin(), firmware.end(), memory.begin() + firmware_start);
        std::fill(memory.begin() + firmware_start + 0x1800, memory.begin() + 0xBB00, std::uint8_t{0xFF});
        for (const auto& [address, byte] : c.changes)
            memory[address] = byte;
        notes.notes.clear();
        box.shown.clear();
        run_command(form().verifi_firmware_btn);
        EXPECT_EQ(notes.notes, std::vector<std::string>{c.line});
        EXPECT_EQ(box.shown, c.changes.empty() ? std::vector<Shown>{} : std::vector<Shown>{data_error_box});
        expect_matches(transfer_message(), c.message);
    }
}

TEST_F(Transfer_words, EveryTransferEndsWithAStatusBarWordKeptUntilTheNextCommand) {
    EXPECT_TRUE(form().transfer_message->isHidden()) << "nothing to say before the first transfer";
    EXPECT_TRUE(form().stale_message->isHidden());
    run_command(form().config_cti_miv);
    expect_matches(transfer_message(), "Configuration read: 0x5000-0x8FFF, 64 blocks, \\d+\\.\\d s");
    const QString read_message = transfer_message();
    // A hint passing over the status bar does not take it away, nor do the ticks that follow.
    form().StatusBar->showMessage(QStringLiteral("Open a file"));
    form().StatusBar->clearMessage();
    run_ticks(300);
    EXPECT_EQ(transfer_message(), read_message);

    // Cancelled part way through a firmware write.
    const Bytes firmware = firmware_bytes(0x10000, 4);
    chosen_file = QString::fromStdString(firmware_file(firmware));
    QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
    EXPECT_EQ(transfer_message(), QString()) << "the next command clears it";
    ASSERT_TRUE(
        tick_until([&] { return controller_bytes(firmware_start + 0x2000, 1)[0] == firmware[0x2000]; }));
    QTest::mouseClick(windows->progress_win.Cancel, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 10));
    expect_matches(transfer_message(), "Cancelled at \\d+ % \\(0x0[0-9A-F]{5}\\)");
    ASSERT_EQ(notes.notes.size(), 1u);
    const QString address = transfer_message().section(QLatin1Char('('), 1).chopped(1).mid(2);
    EXPECT_EQ(notes.notes[0], "Write cancelled at 0x00" + address.toStdString());
    // The controller holds half a firmware: a box says so, and how far it went.
    ASSERT_EQ(box.shown, (std::vector<Shown>{{Message_kind::plain, "Writing to the device"}}));
    char last_written[16];
    std::snprintf(last_written, sizeof last_written, "0x%08X", address.toUInt(nullptr, 16) - 1);
    EXPECT_NE(box.details.back().find(std::string("went to the controller up to ") + last_written +
                                      " only: write it again."),
              std::string::npos)
        << box.details.back();
    box.shown.clear();

    // Aborted: the controller falls silent. The firmware load left no configuration in the image, so the
    // controller's is read back before it is written.
    const Bytes configuration = firmware_bytes(0x4000, 2);
    std::copy(configuration.begin(), configuration.end(), engine.bootloader().memory().begin() + 0x5000);
    run_command(form().config_cti_miv);
    notes.notes.clear();
    run_command(form().config_pis_miv);
    expect_matches(transfer_message(), "Configuration written: 0x5000-0x8FFF, 64 blocks, \\d+\\.\\d s");
    // The controller's configuration changes, and the read of it is cut: the image keeps the earlier read.
    const Bytes image_before = image_bytes(0x5000, 0x4000);
    std::fill_n(engine.bootloader().memory().begin() + 0x5000, 0x4000, 0x5A);
    const auto read_answers = [&] {
        return std::count_if(trace.frames.begin(), trace.frames.end(),
                             [](const auto& f) { return f.direction == 1 && (f.bytes.at(4) & 0x7F) == 6; });
    };
    const auto answers_before = read_answers();
    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return read_answers() >= answers_before + 4; }, 100));
    engine.faults().silent = true;
    ASSERT_TRUE(tick_until([&] { return !busy(); }, 1000));
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    expect_matches(transfer_message(),
                   "Configuration read aborted at \\d+ % \\(0x00[5-8][0-9A-F]{3}\\); the image is unchanged");
    EXPECT_TRUE(image_bytes(0x5000, 0x4000) == image_before) << "part of the cut read went into the image";
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_EQ(notes.notes[0].rfind("Read aborted at 0x0000", 0), 0u) << notes.notes[0];
}

// The colours a row shows, to see that nothing else paints over them.
std::vector<QColor> row_colours(const TconfEdit& row) {
    return {row.value_edit->palette().color(QPalette::Base),
            row.name_label->palette().color(QPalette::Window)};
}

// The rows keep what they show when replies stop; the bar beside the panels says they are old and since
// when, in the window's language, and the status bar says for how long; a transfer, which stops the polling,
// is not counted in the status bar.
TEST_F(Transfer_words, StaleSignalDataIsNamedInTheStatusBarUntilRepliesComeAgain) {
    ASSERT_TRUE(tick_until([&] { return signal_replies() >= 2; }, 200));
    EXPECT_EQ(stale_message(), QString());
    EXPECT_TRUE(form().stale_bar->isHidden());
    const QString row_text = form().signal_display.row(0)->value_edit->text();
    const TconfEdit& relay = *form().signal_display.row(35);
    const std::vector<QColor> colours = row_colours(relay);

    engine.faults().pings_only = true;
    const std::size_t replies = signal_replies();
    int last_reply = ticks;
    QTime last_reply_time = QTime::currentTime();
    ASSERT_TRUE(tick_until(
        [&] {
            if (signal_replies() > replies) {
                last_reply = ticks;
                last_reply_time = QTime::currentTime();
            }
            return !stale_message().isEmpty();
        },
        400));
    EXPECT_EQ(ticks - last_reply, 200) << "two seconds after the tick that took the last reply";
    EXPECT_EQ(stale_message(), "No signal data for 2 s");
    ASSERT_FALSE(form().stale_bar->isHidden()) << "the values are old";
    const QString since = form().stale_bar->text().right(8);
    EXPECT_TRUE(since == last_reply_time.toString("HH:mm:ss") ||
                since == last_reply_time.addSecs(-1).toString("HH:mm:ss"))
        << qPrintable(since) << " for a reply at " << qPrintable(last_reply_time.toString("HH:mm:ss.zzz"));
    EXPECT_EQ(form().stale_bar->text(), "WERTE NICHT AKTUELL: keine Daten von MIV seit " + since);
    run_ticks(100);
    EXPECT_EQ(stale_message(), "No signal data for 3 s");
    EXPECT_EQ(form().signal_display.row(0)->value_edit->text(), row_text) << "the rows keep what they show";
    EXPECT_EQ(row_colours(relay), colours) << "and their colours";
    const auto fits = [](const QLabel& bar) {
        return bar.fontMetrics().horizontalAdvance(bar.text()) <= bar.contentsRect().width();
    };
    EXPECT_TRUE(fits(*form().stale_bar));
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    EXPECT_EQ(form().stale_bar->text(), "HODNOTY NEJSOU AKTUÁLNÍ: žádná data z MIV od " + since);
    EXPECT_TRUE(fits(*form().stale_bar));

    engine.faults().pings_only = false;
    ASSERT_TRUE(tick_until([&] { return stale_message().isEmpty(); }, 100)) << "replies again";
    EXPECT_TRUE(form().stale_bar->isHidden());

    // A read that waits out its time-outs for five seconds is no silence of the signals.
    engine.faults().silent = true;
    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    ASSERT_TRUE(tick_until(
        [&] {
            EXPECT_EQ(stale_message(), QString()) << ticks;
            return !busy() || HasFailure();
        },
        1000));
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    run_ticks(199);
    EXPECT_EQ(stale_message(), QString()) << "counted from the transfer's end";
    run_ticks(1);
    EXPECT_EQ(stale_message(), "No signal data for 2 s");
}

// Without a port nothing is polled, so nothing is missing: the status bar stays quiet.
TEST_F(Transfer_words, NoPortNoWordOfMissingSignalData) {
    end_program();
    start_shown(trace, "[com]\ncom=COM9\n");
    run_ticks(500);
    EXPECT_EQ(status().trimmed(), "") << "no port";
    EXPECT_EQ(stale_message(), QString());
    EXPECT_TRUE(form().stale_bar->isHidden()) << "no values shown, none old";
}

// Every transfer and every configuration file leaves one line in the session record: what was done, the
// file, the port, the range, the result and the time, with the SHA-256 of the file or of the 16 KiB window;
// a configuration read whole is kept as a backup beside the logs at once.
TEST_F(Transfer_words, EveryTransferAndConfigurationFileLeavesOneLineInTheSessionRecord) {
    const Bytes firmware = firmware_bytes(0x1800, 7);
    write_firmware(firmware);
    const std::string firmware_name = QDir::toNativeSeparators(chosen_file).toStdString();
    const std::optional<File_digest> firmware_digest = file_sha256(chosen_file.toStdString());
    ASSERT_TRUE(firmware_digest);
    const std::string firmware_sha = "; file " + std::to_string(firmware_digest->size) + " bytes, SHA-256 " +
                                     sha256_text(firmware_digest->digest);
    run_command(form().verifi_firmware_btn);
    const Bytes configuration = firmware_bytes(0x4000, 3);
    std::copy(configuration.begin(), configuration.end(), engine.bootloader().memory().begin() + 0x5000);
    const std::string window_sha =
        "; window SHA-256 " + sha256_text(sha256(configuration.data(), configuration.size()));
    run_command(form().config_cti_miv);
    chosen_file = QString::fromStdString((dir / "Jiří.miv1").string());
    QTest::mouseClick(form().config_pis_soubor, Qt::LeftButton);
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    run_command(form().config_pis_miv);
    const std::string config_name = QDir::toNativeSeparators(chosen_file).toStdString();

    std::vector<std::string> lines;
    for (const std::string& line : notes.records)
        lines.push_back(
            QString::fromStdString(line)
                .replace(QRegularExpression(QStringLiteral(", \\d+\\.\\d s(;|$)")),
                         QStringLiteral(", <time>\\1"))
                .replace(QRegularExpression(QStringLiteral("ovex-config-[0-9-]+-COM7-MIV-SIM_1\\.0")),
                         QStringLiteral("ovex-config-<time>-COM7-MIV-SIM_1.0"))
                .toStdString());
    const std::string backups = (dir / "backups").string();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Firmware write, file " + firmware_name +
                             ", port COM7, 0xA000-0xBAFE: ok, 27 blocks, <time>" + firmware_sha,
                         "Firmware verify, file " + firmware_name +
                             ", port COM7, 0xA000-0xBAFE: ok, 27 blocks, <time>" + firmware_sha,
                         "Configuration read, port COM7, 0x5000-0x8FFF: ok, 64 blocks, <time>" + window_sha,
                         "Configuration kept in " + backups + "/ovex-config-<time>-COM7-MIV-SIM_1.0.miv1",
                         "Configuration save, file " + config_name + ": ok" + window_sha,
                         "Configuration load, file " + config_name + ": ok" + window_sha,
                         "Configuration write, file " + config_name +
                             ", port COM7, 0x5000-0x8FFF: ok, 64 blocks, <time>" + window_sha,
                     }));
    // The backup holds what was read, as the saved file does: one read, one backup.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "backups"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept.front()), read_file(dir / "Jiří.miv1"));
}

// Qt never runs a timer's handler again while it is inside it: a box opened in the tick used to stop every
// tick (keep-alives, polling, the status line) until it was closed. Run on the real event loop, with the
// real box, while the simulated controller is served beside it.
TEST_F(Transfer_words, TheLinkTicksOnWhileTheDataErrorBoxIsOpenAndTheBoxSaysWhere) {
    const Bytes firmware = firmware_bytes(0x1800, 7);
    write_firmware(firmware);
    const std::uint8_t changed = static_cast<std::uint8_t>(firmware[0x1234] ^ 0x10);
    engine.bootloader().memory()[firmware_start + 0x1234] = changed;
    globals->box.bind(&windows->tick_boxes);

    int ticks_run = 0;
    QObject::connect(&form().Timer1, &QTimer::timeout, [&] { ++ticks_run; });
    auto served_until = std::chrono::steady_clock::now();
    QTimer serve_line;
    QObject::connect(&serve_line, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - served_until);
        served_until += elapsed;
        engine.advance(elapsed);
        pty.pump(engine);
    });

    // Looks at the open box until the ticks have gone on under it, or long enough to know they do not.
    constexpr int ticks_wanted = 30;
    int ticks_at_open = -1;
    int ticks_while_open = 0;
    QString text;
    QString detail;
    bool closed = false;
    std::chrono::steady_clock::time_point opened;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || closed)
            return;
        if (ticks_at_open < 0) {
            ticks_at_open = ticks_run;
            opened = std::chrono::steady_clock::now();
            text = box->text();
            detail = box->informativeText();
        }
        ticks_while_open = ticks_run - ticks_at_open;
        if (ticks_while_open >= ticks_wanted ||
            std::chrono::steady_clock::now() - opened > std::chrono::seconds(3)) {
            closed = true;
            box->accept();
        }
    });

    serve_line.start(1);
    look.start(5);
    form().Timer1.start();
    QTest::mouseClick(form().verifi_firmware_btn, Qt::LeftButton);
    const bool ended = QTest::qWaitFor([&] { return closed && !busy(); }, 30000);
    form().Timer1.stop();
    look.stop();
    serve_line.stop();

    ASSERT_TRUE(ended) << "the verify ended and its box was seen";
    EXPECT_GE(ticks_while_open, ticks_wanted) << "ticks while the box was open";
    EXPECT_EQ(text, "CHYBA DAT");
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "1 byte differs in 1 block, first at 0x0000B234: file %02X, controller %02X",
                  unsigned{firmware[0x1234]}, unsigned{changed});
    EXPECT_EQ(detail.toStdString(), expected);
}

} // namespace
} // namespace ovex::test
