#include "tests/e2e/program_on_com7.h"

#include "app/Visit_keeper.h"
#include "signals/TconfEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ovex::test {
namespace {

// Forcing and releasing signals on the real window against the simulated controller, which holds a forced
// record as it was written and reports it, force byte included, until a write releases it.
class Forcing_on_sim : public Program_on_com7 {
protected:
    void start(const std::string& settings_text = "[com]\ncom=COM7\n") { start_shown(trace, settings_text); }

    // Started, and both blocks read once.
    void start_polling() {
        start();
        ASSERT_TRUE(tick_until([&] { return form().signal_display.has_both_blocks(); }, 200));
    }

    TconfEdit& row(int signal) { return *form().signal_display.row(signal); }
    QString row_text(int signal) { return row(signal).value_edit->text(); }
    bool box_ticked(int signal) { return row(signal).force_box->isChecked(); }
    bool controller_forced(int signal) { return engine.signals().forced(signal); }
    T_signal controller_record(int signal) { return engine.signals().at(engine.now())[signal]; }

    // The technician ticks the row's box and switches the on/off signal, and the controller takes it.
    void force_switched(int signal) {
        const QString before = row_text(signal);
        QTest::mouseClick(row(signal).force_box, Qt::LeftButton);
        QTest::mouseClick(row(signal).name_label, Qt::LeftButton);
        ASSERT_NE(row_text(signal), before);
        ASSERT_TRUE(tick_until([&] { return controller_forced(signal); }, 120)) << signal;
    }

    // Ticks until the last signal reply was one of block and the polling stands at tick_count.
    void wait_for_phase(int block, int tick_count) {
        const std::uint8_t reply = block == 1 ? block_1_reply : block_2_reply;
        ASSERT_TRUE(tick_until(
            [&] {
                return form().tick_count == tick_count && !trace.replies.empty() &&
                       trace.replies.back().command == reply;
            },
            120));
    }

    QLabel& forced_note() { return *form().forced_note; }

    std::size_t writes_since(std::size_t first) const {
        std::size_t writes = 0;
        for (std::size_t i = first; i < trace.requests.size(); ++i)
            writes +=
                trace.requests[i].command == block_1_write || trace.requests[i].command == block_2_write;
        return writes;
    }

    Tick_trace trace{ticks};
};

// The one write that carries a release used to go to whichever block came next; when that was the other
// block, the controller stayed forced while the row showed the signal released.
TEST_F(Forcing_on_sim, a_release_reaches_the_controller_whichever_block_the_next_exchange_is_for) {
    const struct {
        int signal;      // 36 is in block 1, 61 in block 2
        int after_block; // the release comes just after a reply of this block
    } cases[] = {{36, 1}, {36, 2}, {61, 1}, {61, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << ", released after a block-" << c.after_block << " reply");
        trace.requests.clear();
        trace.replies.clear();
        start_polling();
        force_switched(c.signal);
        wait_for_phase(c.after_block, 10 + 25 * (c.after_block - 1));
        QTest::mouseClick(row(c.signal).force_box, Qt::LeftButton);
        ASSERT_FALSE(box_ticked(c.signal));

        // Two exchanges of each block are more than enough; then the polling reads again.
        run_ticks(110);
        EXPECT_FALSE(controller_forced(c.signal)) << "the controller still holds the signal";
        EXPECT_FALSE(form().signal_display.write_pending());
        const std::size_t later = trace.requests.size();
        run_ticks(60);
        EXPECT_EQ(writes_since(later), 0u) << "nothing is written once the release is confirmed";
        EXPECT_FALSE(box_ticked(c.signal));
        EXPECT_EQ(row_text(c.signal).toStdString(), controller_record(c.signal).value_text().value())
            << "the row follows the controller again";
        end_program();
    }
}

// A controller left forced on an earlier visit reports the force in its replies: the row shows it as forced
// with the controller's value, nothing is written for it, and clearing the box releases it.
TEST_F(Forcing_on_sim, a_force_the_controller_already_holds_is_shown_and_can_be_released) {
    const struct {
        int signal;
        std::int16_t value;
        const char* shown;
    } cases[] = {{37, 1, "1"}, {70, 185, "18.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        left_forced(c.signal, c.value);
        trace.requests.clear();
        start_polling();
        run_ticks(110);
        EXPECT_TRUE(box_ticked(c.signal));
        EXPECT_EQ(row_text(c.signal), c.shown);
        EXPECT_FALSE(row(c.signal).force_box->toolTip().isEmpty());
        EXPECT_EQ(writes_since(0), 0u) << "nothing is written for a force the technician did not set";
        EXPECT_TRUE(controller_forced(c.signal));

        QTest::mouseClick(row(c.signal).force_box, Qt::LeftButton);
        ASSERT_TRUE(tick_until([&] { return !controller_forced(c.signal); }, 110));
        run_ticks(60);
        EXPECT_FALSE(box_ticked(c.signal));
        EXPECT_FALSE(form().signal_display.write_pending());
        EXPECT_TRUE(row(c.signal).force_box->toolTip().isEmpty());
        end_program();
    }
}

// The status bar says how many signals are forced, in the window's language, and its click lists them.
TEST_F(Forcing_on_sim, the_status_bar_counts_the_forced_signals_and_its_click_lists_them) {
    left_forced(70, 185);
    start_polling();
    run_ticks(60);
    EXPECT_TRUE(forced_note().isVisible());
    EXPECT_EQ(forced_note().text(), "1 Signal erzwungen") << "the controller's own force counts";
    EXPECT_TRUE(form().ReleaseAll1->isEnabled());

    force_switched(36);
    run_ticks(5);
    EXPECT_EQ(forced_note().text(), "2 Signale erzwungen");
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    ASSERT_FALSE(form().german());
    run_ticks(1);
    EXPECT_EQ(forced_note().text(), QString::fromUtf8("2 signály vynuceny"));

    std::vector<QString> listed;
    QAction* chosen_entry = nullptr;
    form().set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* entry : menu.actions()) {
            if (!entry->isSeparator())
                listed.push_back(entry->text());
        }
        chosen_entry = menu.actions().value(1);
        return chosen_entry;
    });
    QTest::mouseClick(&forced_note(), Qt::LeftButton);
    ASSERT_EQ(listed.size(), 3u) << "both signals and the command that releases them";
    EXPECT_EQ(listed[0], QString::fromUtf8("RELÉ ČERPADLO KOTEL: 0 (vynuceno zde)"));
    EXPECT_EQ(listed[1], QString::fromUtf8("POŽADAVEK ZÓNA 1: 18.5 (drží MIV)"));
    EXPECT_EQ(listed[2], form().ReleaseAll1->text());
    EXPECT_TRUE(row(70).value_edit->hasFocus()) << "the chosen signal's row takes the cursor";

    QTest::mouseClick(row(36).force_box, Qt::LeftButton);
    run_ticks(110);
    EXPECT_EQ(forced_note().text(), QString::fromUtf8("1 signál vynucen"));
}

// "Release all forced signals" releases what the technician forced and what the controller held on its own,
// by the same rule as clearing each box.
TEST_F(Forcing_on_sim, release_all_frees_every_forced_signal_in_both_blocks) {
    left_forced(70, 185);
    start_polling();
    force_switched(36);
    force_switched(61);
    run_ticks(5);
    ASSERT_EQ(form().signal_display.forced_count(), 3);
    wait_for_phase(2, 35); // the next exchange is block 1's: block 2's release goes out later
    form().ReleaseAll1->trigger();
    for (int signal : {36, 61, 70})
        EXPECT_FALSE(box_ticked(signal)) << signal;
    run_ticks(110);
    for (int signal : {36, 61, 70})
        EXPECT_FALSE(controller_forced(signal)) << signal;
    EXPECT_FALSE(forced_note().isVisible());
    EXPECT_FALSE(form().ReleaseAll1->isEnabled());
    EXPECT_FALSE(form().signal_display.write_pending());
}

// With nothing forced, nothing is added to the window: no note, the command disabled, only reads.
// The visit keeps each force, once the controller reports it with the technician's value, and each release
// once the controller reports the signal free; a force found in the controller is kept as found, not as the
// technician's; and a release not yet confirmed still counts as forced in the report.
TEST_F(Forcing_on_sim, the_visit_keeps_each_force_and_release_as_the_controller_confirmed_it) {
    left_forced(70, 185);
    start_polling();
    run_ticks(60);
    force_switched(36);
    run_ticks(60);
    const auto lines = [&] {
        std::vector<std::string> told;
        for (const Visit_entry& entry : form().visit().record().entries()) {
            const std::string line = visit_line(entry.event);
            if (line.starts_with("Signal "))
                told.push_back(line);
        }
        return told;
    };
    const std::string pump = "Signal 36 (RELÉ ČERPADLO KOTEL / RELAIS KESSEL PUMPE)";
    const std::string zone = "Signal 70 (POŽADAVEK ZÓNA 1 / SOLL TEMPERATUR HK 1)";
    EXPECT_EQ(lines(), (std::vector<std::string>{zone + " found forced by the controller: 18.5",
                                                 pump + " forced: " + row_text(36).toStdString()}));
    const auto still_forced_on_top = [&] {
        return form().visit().report_html("", "").find("id=\"still-forced\"") != std::string::npos;
    };
    EXPECT_TRUE(still_forced_on_top());

    QTest::mouseClick(row(36).force_box, Qt::LeftButton);
    QTest::mouseClick(row(70).force_box, Qt::LeftButton);
    ASSERT_TRUE(tick_until([&] { return !controller_forced(36) && !controller_forced(70); }, 120));
    run_ticks(60);
    const std::vector<std::string> told = lines();
    ASSERT_EQ(told.size(), 4u) << testing::PrintToString(told);
    const std::set<std::string> released(told.begin() + 2, told.end());
    EXPECT_EQ(released, (std::set<std::string>{pump + " released, confirmed by the controller",
                                               zone + " released, confirmed by the controller"}));
    EXPECT_FALSE(still_forced_on_top());
}

TEST_F(Forcing_on_sim, with_nothing_forced_the_status_bar_says_nothing_and_only_reads_go_out) {
    start_polling();
    run_ticks(110);
    EXPECT_FALSE(forced_note().isVisible());
    EXPECT_FALSE(form().ReleaseAll1->isEnabled());
    EXPECT_EQ(writes_since(0), 0u);
}

} // namespace
} // namespace ovex::test
