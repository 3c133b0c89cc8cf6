#include "tests/e2e/program_on_com7.h"

#include "signals/TconfEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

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
        T_signal held;
        held.set_kind(signal_catalogue()[static_cast<std::size_t>(c.signal)].kind);
        held.set_state(state_ok);
        held.set_value(c.value);
        held.set_force(1);
        const int block = c.signal < 59 ? 1 : 2;
        std::vector<std::uint8_t> data = engine.signals().block(block, engine.now());
        std::memcpy(data.data() + 4 * (c.signal - block_first(block)), held.bytes(), 4);
        ASSERT_EQ(engine.signals().take_write(block, data), 1);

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

} // namespace
} // namespace ovex::test
