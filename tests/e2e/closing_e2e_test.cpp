// Closing the window, changing the port and being ended by the system while signals are forced or a
// transfer runs, on the real window against the simulated controller.
#include "tests/e2e/program_on_com7.h"

#include "app/System_end.h"
#include "flash/Tprogress_win.h"
#include "signals/TconfEdit.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_notes.h"
#include "tests/link/link_fakes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>

namespace ovex::test {
namespace {

constexpr int relay = 36;    // block 1
constexpr int burner = 61;   // block 2
constexpr int setpoint = 70; // block 2

// Bootloader writes the terminal sent, as traced.
std::size_t block_writes(const Recording_trace& trace) {
    std::size_t writes = 0;
    for (const auto& frame : trace.frames)
        writes += frame.direction == 0 && (frame.bytes[4] & 0x7F) == 7 ? 1 : 0;
    return writes;
}

bool has_record(const std::vector<std::string>& records, const std::string& part) {
    for (const std::string& line : records) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

class Closing_on_sim : public Program_on_com7 {
protected:
    // Started and polling, every question answered with the button captioned answer (none: closed
    // without one), and the window's own lines kept.
    void start_polling() {
        start_shown(trace);
        form().set_notes(&notes);
        form().set_question_runner([this](QMessageBox& question) -> QAbstractButton* {
            asked.push_back(question.text());
            informed.push_back(question.informativeText());
            for (QAbstractButton* button : question.buttons()) {
                if (button->text() == QString::fromUtf8(answer))
                    return button;
            }
            return nullptr;
        });
        ASSERT_TRUE(tick_until([&] { return form().signal_display.has_both_blocks(); }, 200));
    }

    // A tick, then what the window left for after the tick (a close, a box).
    void step() {
        tick();
        QCoreApplication::processEvents();
    }

    bool step_until(const std::function<bool()>& done, int max_ticks) {
        for (int i = 0; i < max_ticks; ++i) {
            if (done())
                return true;
            step();
        }
        return done();
    }

    TconfEdit& row(int signal) { return *form().signal_display.row(signal); }
    bool controller_forced(int signal) { return engine.signals().forced(signal); }

    void force_switched(int signal) {
        QTest::mouseClick(row(signal).force_box, Qt::LeftButton);
        QTest::mouseClick(row(signal).name_label, Qt::LeftButton);
        ASSERT_TRUE(tick_until([&] { return controller_forced(signal); }, 120)) << signal;
    }

    // What an earlier case left forced in the controller goes.
    void free_controller() {
        for (int block : {1, 2}) {
            std::vector<std::uint8_t> data = engine.signals().block(block, engine.now());
            for (std::size_t k = 0; k < data.size() / 4; ++k)
                data[4 * k + 1] = 0;
            engine.signals().take_write(block, data);
        }
    }

    // What the program hands the system's end.
    System_end::Calls system_end_calls() {
        System_end::Calls calls;
        calls.end = [this] { form().end_by_system(); };
        calls.settled = [this] { return form().end_settled(); };
        calls.close = [this] { form().close(); };
        calls.ended = [this] { return form().ended(); };
        return calls;
    }

    Recording_trace trace;
    Recording_notes notes;
    const char* answer = "";
    std::vector<QString> asked;
    std::vector<QString> informed;
};

TEST_F(Closing_on_sim, closing_with_signals_forced_asks_and_does_what_was_answered) {
    const struct {
        const char* answer;
        bool closes;
        bool still_forced;
    } cases[] = {
        {"Freigeben und schließen", true, false},
        {"Erzwungen lassen und schließen", true, true},
        {"Zurück", false, true},
        {"", false, true}, // the box closed without an answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        asked.clear();
        informed.clear();
        notes.records.clear();
        free_controller();
        start_polling();
        force_switched(relay);
        force_switched(burner);
        answer = c.answer;
        form().close();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], QString::fromUtf8("2 Signale erzwungen. Vor dem Schließen freigeben?"));
        EXPECT_TRUE(informed[0].contains(QStringLiteral("RELAIS KESSEL PUMPE")));
        EXPECT_TRUE(informed[0].contains(QStringLiteral("KESSEL 1B BRENNER EIN")));
        // Both releases take one exchange of each block at most; the window waits for them.
        step_until([&] { return form().ended(); }, 120);
        EXPECT_EQ(form().ended(), c.closes);
        EXPECT_EQ(controller_forced(relay), c.still_forced);
        EXPECT_EQ(controller_forced(burner), c.still_forced);
        if (c.closes && !c.still_forced) {
            EXPECT_TRUE(box.shown.empty()) << "every release confirmed";
            EXPECT_TRUE(has_record(notes.records, "the controller confirmed every release"));
        }
        if (c.closes && c.still_forced) {
            EXPECT_TRUE(has_record(notes.records, "Closed with signals left forced: 36 RELAIS KESSEL PUMPE"));
        }
        if (!c.closes) {
            EXPECT_TRUE(form().isVisible());
            EXPECT_TRUE(row(relay).force_box->isChecked());
        }
        end_program();
    }
}

// A controller that stops answering confirms nothing: the window waits 3 s, says which signals may still
// be forced, and closes.
TEST_F(Closing_on_sim, releases_the_controller_does_not_confirm_are_named_after_three_seconds) {
    start_polling();
    form().nemecke_texty->click();
    ASSERT_FALSE(form().german());
    force_switched(relay);
    engine.faults().silent = true;
    answer = "Uvolnit a zavřít";
    form().close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QString::fromUtf8("1 signál vynucen. Uvolnit je před zavřením?"));
    const int asked_at = ticks;
    ASSERT_TRUE(step_until([&] { return form().ended(); }, 400));
    EXPECT_GE(ticks - asked_at, static_cast<int>(TSDIAppForm::release_wait_ticks));
    EXPECT_LE(ticks - asked_at, static_cast<int>(TSDIAppForm::release_wait_ticks) + 2);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].kind, Message_kind::error);
    EXPECT_EQ(box.shown[0].text, "MIV nepotvrdil každé uvolnění; tyto signály mohou zůstat vynuceny:");
    EXPECT_NE(box.details[0].find("RELÉ ČERPADLO KOTEL"), std::string::npos) << box.details[0];
    EXPECT_TRUE(has_record(notes.records, "Not confirmed by the controller, maybe still forced: 36 "));
}

TEST_F(Closing_on_sim, with_nothing_forced_closing_asks_nothing) {
    start_polling();
    form().close();
    EXPECT_TRUE(form().ended());
    EXPECT_TRUE(asked.empty());
}

// A port change closes the link the forces went through: the same question first.
TEST_F(Closing_on_sim, a_port_change_with_signals_forced_asks_the_same) {
    const struct {
        const char* answer;
        bool released_first;
        bool port_changed;
    } cases[] = {
        {"Freigeben und Port wechseln", true, true},
        {"Erzwungen lassen und Port wechseln", false, true},
        {"Zurück", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        asked.clear();
        free_controller();
        start_polling();
        force_switched(relay);
        answer = c.answer;
        const int index = form().com_number->findText(QStringLiteral("COM7"));
        ASSERT_GE(index, 0);
        // Chosen again, the port is closed and opened anew.
        Q_EMIT form().com_number->activated(index);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], QString::fromUtf8("1 Signal erzwungen. Vor dem Portwechsel freigeben?"));
        std::optional<bool> forced_when_closed;
        step_until(
            [&] {
                if (!forced_when_closed && !globals->port.is_open())
                    forced_when_closed = controller_forced(relay);
                return forced_when_closed.has_value();
            },
            120);
        EXPECT_EQ(forced_when_closed.has_value(), c.port_changed);
        if (forced_when_closed) {
            EXPECT_EQ(*forced_when_closed, !c.released_first);
        }
        EXPECT_FALSE(form().ended());
        EXPECT_EQ(form().com_number->currentText(), "COM7");
        end_program();
    }
}

// SIGTERM: the program ends as a close ends it, with no question: its own forces released, what the
// controller held on its own left alone.
TEST_F(Closing_on_sim, a_sigterm_releases_the_own_forces_and_closes_without_asking) {
    start_polling();
    left_forced(setpoint, 185);
    run_ticks(60);
    force_switched(relay);
    const std::unique_ptr<System_end> system_end = System_end::watch(system_end_calls());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(step_until([&] { return form().ended(); }, 120));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(controller_forced(relay));
    EXPECT_TRUE(controller_forced(setpoint)) << "not written: the technician did not set it";
    EXPECT_TRUE(has_record(notes.records, "The system asks the program to end"));
}

// Ended by the system during a firmware write: cancelled as Cancel does, recorded, then the close.
TEST_F(Closing_on_sim, a_sigterm_during_a_firmware_write_cancels_it_and_closes) {
    start_polling();
    force_switched(relay);
    chosen_file = QString::fromStdString(firmware_file(firmware_bytes(0x8000, 5)));
    QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return windows->progress_win.Bar->value() >= 20; }, 3000));
    const std::unique_ptr<System_end> system_end = System_end::watch(system_end_calls());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(step_until([&] { return form().ended(); }, 200));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(busy());
    EXPECT_FALSE(controller_forced(relay)) << "released once the transfer had stopped";
    EXPECT_TRUE(has_record(notes.records, "Closing the window during the firmware write at "));
    EXPECT_TRUE(has_record(notes.records, "cancelled"));
}

// A close during a firmware write asks first; closing anyway cancels it as Cancel does and records it.
TEST_F(Closing_on_sim, closing_during_a_firmware_write_asks_and_cancels_it_after_the_block_in_flight) {
    const struct {
        const char* answer;
        bool closes;
    } cases[] = {{"Go back", false}, {"Stop and close", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        asked.clear();
        notes.records.clear();
        start_polling();
        chosen_file = QString::fromStdString(firmware_file(firmware_bytes(0x8000, 3)));
        QTest::mouseClick(form().wr_firmware_btn, Qt::LeftButton);
        ASSERT_TRUE(busy());
        ASSERT_TRUE(tick_until([&] { return windows->progress_win.Bar->value() >= 40; }, 3000));
        answer = c.answer;
        const int percent = windows->progress_win.Bar->value();
        form().close();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].toStdString(), "A firmware write is running (" + std::to_string(percent) +
                                              " %). Closing stops it after the block in flight and leaves "
                                              "the controller with a partial firmware.");
        const std::size_t blocks_then = block_writes(trace);
        step_until([&] { return form().ended(); }, 50);
        EXPECT_EQ(form().ended(), c.closes);
        if (c.closes) {
            EXPECT_FALSE(busy());
            EXPECT_EQ(block_writes(trace), blocks_then) << "nothing after the block in flight";
            EXPECT_TRUE(has_record(notes.records, "Closing the window during the firmware write at " +
                                                      std::to_string(percent) + " %"));
            EXPECT_TRUE(has_record(notes.records, "cancelled"));
        } else {
            EXPECT_TRUE(busy()) << "the write goes on";
            ASSERT_TRUE(tick_until([&] { return !busy(); }, 3000));
        }
        end_program();
    }
}

// The program itself, ended by SIGTERM as a service manager or a shutdown ends it: it ends as a close does,
// and what it writes at every end (the settings, the log's last line) is written.
TEST(Program_ended_by_the_system, a_sigterm_writes_the_settings_and_the_log_then_ends) {
    Temp_dir dir;
    const std::filesystem::path program = dir / "ovex-terminal";
    std::filesystem::copy_file(OVEX_TERMINAL_PROGRAM, program);
    const std::filesystem::path settings = dir / "ovex-terminal.INI";
    write_file(settings, "[com]\ncom=COM9\n[main]\nnemecky=0\n[log_win]\nlog_file=1\n");
    std::filesystem::create_directories(dir / "ports");
    Child_setup setup = with_ports(dir / "ports", dir / "out.txt");
    setup.environment.push_back("QT_QPA_PLATFORM=offscreen");
    setup.errors_to_output = true;
    Child_process terminal({program.string()}, setup);
    ASSERT_TRUE(terminal.started());

    // Running once its log file has its first line.
    const auto log_file = [&]() -> std::filesystem::path {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "logs", error))
            return entry.path();
        return {};
    };
    ASSERT_TRUE(eventually([&] {
        const std::filesystem::path log = log_file();
        return !log.empty() && read_file(log).find("Logging started") != std::string::npos;
    })) << read_file(dir / "out.txt");
    terminal.signal(SIGTERM);
    EXPECT_EQ(terminal.exit_code(), 0) << "ended by signal " << terminal.end_signal();
    const std::string written = read_file(settings);
    EXPECT_NE(written.find("[main_win]"), std::string::npos) << written;
    EXPECT_NE(written.find("nemecky=0"), std::string::npos) << written;
    EXPECT_NE(read_file(log_file()).find("Logging stopped"), std::string::npos) << read_file(log_file());
}

} // namespace
} // namespace ovex::test
