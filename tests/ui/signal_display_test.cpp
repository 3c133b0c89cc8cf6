/*
 * Plays both the service loop and the controller against a signal display built into a test
 * window. The fixture feeds records in through store_received and refresh_from_received, and takes
 * writes out through write_pending, block_data and block_written. The two directions meet in
 * controller_holds: a write enters or removes forced signals there, and a later reply reports
 * those signals as held. The tests compare what the rows show with the records behind them, and
 * drive some rows by mouse and keyboard. build has to run before a row is used, since row() gives
 * null until then.
 */
#include "signals/Decimal_separator.h"
#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"
#include "signals/Tsignalypc.h"
#include "ui/signal_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace ovex {
namespace {

using test::record_of;
using test::same_bytes;

// The signal must have a row: row() is null before the build and for a spare slot, and it is
// dereferenced here unchecked.
QString name_of(const Tsignalypc& display, int signal) {
    return display.row(signal)->name_label->text();
}

// The display built as the main window builds it: left 30, top 180, compact rows.
class Display : public testing::Test {
protected:
    void SetUp() override {
        set_decimal_separator(".");
        window.resize(1216, 700);
    }

    // Left to each test instead of SetUp, because one test needs the state before the build and
    // the language differs between tests.
    void build(bool german) { display.build(&window, 30, 180, german, 700, true); }

    // A reply of block 1 or 2 in which signal s carries value_of(s), taken as the service loop takes it. A
    // signal the controller holds forced is reported as it holds it.
    template <class Value_of> void reply(int block, Value_of value_of) {
        for (int k = 0; k < Tsignalypc::block_count(block); ++k) {
            const int signal = Tsignalypc::block_first(block) + k;
            const int kind = signal_catalogue()[static_cast<std::size_t>(signal)].kind;
            const auto held = controller_holds.find(signal);
            // A held record replaces the whole record, force byte included, so value_of is not
            // asked for that signal.
            display.store_received(
                held != controller_holds.end() ? held->second : record_of(kind, state_ok, value_of(signal)),
                signal);
        }
        display.refresh_from_received();
    }

    // A write of the block as the service loop sends it, taken as the controller takes it: a record with a
    // force byte is held, one without releases the signal.
    void write(int block) {
        // A failed ASSERT leaves only this helper; the calling test runs on with controller_holds
        // unchanged and block_written not called.
        ASSERT_TRUE(display.write_pending());
        const std::uint8_t* data = display.block_data(block);
        for (int k = 0; k < Tsignalypc::block_count(block); ++k) {
            // Records are four bytes each, in signal order from the first signal of the block.
            // Signal 61 in block 2, which starts at 59, has k = 2 and so begins at byte 8.
            const T_signal record = T_signal::from_bytes(data + 4 * k);
            if (record.force() != 0)
                controller_holds[Tsignalypc::block_first(block) + k] = record;
            else
                controller_holds.erase(Tsignalypc::block_first(block) + k);
        }
        display.block_written(block);
    }

    void reply_all(int block, std::int16_t value) {
        reply(block, [value](int) { return value; });
    }

    QWidget window;
    Tsignalypc display;
    // Keyed by signal number, not by place in the block. A missing key means the controller does
    // not force that signal.
    std::map<int, T_signal> controller_holds;
};

TEST_F(Display, relabel_before_the_build_does_nothing_and_after_it_renames_rows_and_panels) {
    display.relabel(true, true);
    EXPECT_FALSE(display.built());
    EXPECT_EQ(display.row(0), nullptr);
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());

    build(false);
    ASSERT_TRUE(display.built());
    EXPECT_EQ(name_of(display, 0), "TEPLOTA TUV");
    EXPECT_EQ(display.panel(3)->text(), QString::fromUtf8("SIGNÁLY"));
    // Temperatures travel in tenths, so 215 shows as 21.5. The value is set before the relabelling
    // to prove that only the names change.
    reply_all(1, 215);

    display.relabel(true, true);
    struct Name {
        int signal;
        const char* german;
        const char* czech;
    };
    // The comparison is exact, so trailing blanks count: signal 17 ends in five of them in German
    // and three in Czech.
    for (const Name n :
         {Name{0, "WW TEMPERATUR", "TEPLOTA TUV"}, Name{17, "TEPLOTA HUBICE     ", "TEPLOTA HUBICE   "},
          Name{35, "RELAIS GEBLÄSE KESSEL", "RELÉ VENTILÁTOR KOTEL"},
          Name{89, "TUV ZB. BLOK ", "TUV ZB. BLOK "}}) {
        EXPECT_EQ(name_of(display, n.signal), QString::fromUtf8(n.german));
    }
    // Indexed up to panel_count, like the panels table in the next test, so a further panel needs
    // an entry in both.
    const char* german_panels[] = {"TEMPERATUREN", "AUSGÄNGE", "EINGÄNGE", "INFO", ""};
    for (int i = 0; i < panel_count; ++i)
        EXPECT_EQ(display.panel(i)->text(), QString::fromUtf8(german_panels[i])) << i;
    EXPECT_EQ(display.row(0)->value_edit->text(), "21.5") << "the value stays";
    EXPECT_TRUE(display.row(0)->editable());

    display.relabel(false, true);
    EXPECT_EQ(name_of(display, 35), QString::fromUtf8("RELÉ VENTILÁTOR KOTEL"));
    EXPECT_EQ(display.panel(3)->text(), QString::fromUtf8("SIGNÁLY"));
    EXPECT_EQ(display.panel(1)->text(), QString::fromUtf8("VÝSTUPY"));
}

TEST_F(Display, panels_and_rows_stand_where_the_main_window_puts_them) {
    build(true);
    // Columns stand 350 pixels apart and start 2 pixels left of the left edge given to build: 28,
    // 378, 728. The last panel shares the place of the first and stays hidden.
    const struct {
        int left, top;
        bool shown;
    } panels[] = {{28, 180, true}, {378, 180, true}, {378, 550, true}, {728, 180, true}, {28, 180, false}};
    for (int i = 0; i < panel_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(display.panel(i)->geometry(), QRect(panels[i].left, panels[i].top, 330, 25));
        // isHidden is asked because the window is not shown in this test; isVisible would be false
        // for every panel.
        EXPECT_EQ(!display.panel(i)->isHidden(), panels[i].shown);
        EXPECT_EQ(display.panel(i)->palette().color(QPalette::Window), QColor(192, 220, 192));
    }
    // Rows follow each other at 20 pixels, the first one 30 below the top of its panel. Signal 17
    // is 17 steps below signal 0: 210 + 17 * 20 = 550.
    const struct {
        int signal, left, top;
    } rows[] = {{0, 30, 210},
                {17, 30, 550},
                {80, 30, 580},
                {82, 30, 620},
                {35, 380, 210},
                {60, 380, 510},
                {25, 380, 580},
                {27, 380, 620},
                // The second column of panel 3 stands 13 pixels right of its design, where the first
                // column's longest names end.
                {61, 730, 210},
                {86, 730, 630},
                {28, 993, 470},
                {50, 993, 610}};
    for (const auto& r : rows)
        EXPECT_EQ(display.row(r.signal)->value_edit->pos(), QPoint(r.left, r.top)) << r.signal;

    int rows_made = 0;
    for (int signal = 0; signal < signal_count; ++signal) {
        const bool spare = is_spare_slot(signal_catalogue()[static_cast<std::size_t>(signal)]);
        EXPECT_EQ(display.row(signal) == nullptr, spare) << signal;
        rows_made += spare ? 0 : 1;
    }
    // The loop follows is_spare_slot on both sides, so it would pass with any number of spare
    // slots. The fixed total catches a slot that changes between spare and used.
    EXPECT_EQ(rows_made, 70);
    EXPECT_EQ(display.row(0)->value_edit->text(), "...") << "no reply yet";
    EXPECT_EQ(display.row(28)->value_edit->text(), "   ");
    EXPECT_TRUE(display.row(0)->kind_chooser->isHidden());
}

TEST_F(Display, a_block_2_reply_fills_signals_59_to_99_and_refreshes_every_row) {
    build(false);
    reply_all(1, 100);
    EXPECT_FALSE(display.has_both_blocks());
    // Each signal gets its own value, so a record stored one slot off would show: 59 gets 590 and
    // reads 59.0, 99 gets 990.
    reply(2, [](int signal) { return static_cast<std::int16_t>(signal * 10); });
    EXPECT_TRUE(display.has_both_blocks());
    EXPECT_EQ(display.row(59)->value_edit->text(), "59.0");
    EXPECT_EQ(display.row(89)->value_edit->text(), "89.0");
    EXPECT_EQ(display.row(61)->value_edit->text(), "1") << "an on/off row";
    EXPECT_EQ(display.received()[99].value(), 990);
    EXPECT_EQ(display.received()[58].value(), 100) << "block 1 untouched";
    EXPECT_EQ(display.row(0)->value_edit->text(), "10.0");
    EXPECT_FALSE(display.write_pending());
}

TEST_F(Display, a_spare_slot_is_never_refreshed_but_signal_79_carries_the_scheme) {
    build(false);
    // A copy, so that a change made by the refresh would show in the comparison below.
    const T_signal shown_79 = display.shown()[79];
    reply(2, [](int signal) { return static_cast<std::int16_t>(signal == 79 ? 3 : 0); });
    EXPECT_EQ(display.scheme_number(), 3);
    EXPECT_TRUE(same_bytes(display.shown()[79], shown_79));
    EXPECT_EQ(display.row(79), nullptr);
    // No refresh follows: the scheme number is read from the received record itself. Scaled like a
    // temperature, -2 would come out as -0.2.
    display.store_received(record_of(kind_tepl, state_ok, -2), 79);
    EXPECT_EQ(display.scheme_number(), -2) << "read without scaling, signed";
}

// The release is written with the signal's own block; a write of the other block does not carry it.
TEST_F(Display, a_forced_row_is_written_until_the_controller_reports_its_release) {
    build(false);
    QWidget& owner = window;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    reply_all(1, 0);
    reply_all(2, 0);
    ASSERT_FALSE(display.write_pending());

    TconfEdit& relay = *display.row(36);
    QTest::mouseClick(relay.force_box, Qt::LeftButton);
    ASSERT_EQ(display.shown()[36].force(), 1);
    // A click on the name switches the forced relay on. On is stored as 10 and shown as 1.
    QTest::mouseClick(relay.name_label, Qt::LeftButton);
    ASSERT_EQ(display.shown()[36].value(), 10);

    // The forced record goes out with every reply, of either block, and replies never overwrite it.
    reply_all(2, 0);
    // Writing block 1 enters signal 36 in controller_holds, so the reply returns force 1 and value
    // 10 despite the 0 passed in. Writing block 2 covers signals 59 to 99 and leaves that entry
    // alone. The last pass shows that the force is still written after the controller has
    // confirmed it.
    for (int block : {1, 2, 1}) {
        SCOPED_TRACE(block);
        write(block);
        reply_all(block, 0);
        EXPECT_TRUE(display.write_pending());
        EXPECT_TRUE(same_bytes(display.received()[36], display.shown()[36]));
        EXPECT_EQ(display.received()[36].force(), 1);
        EXPECT_EQ(display.received()[36].value(), 10);
        EXPECT_EQ(relay.value_edit->text(), "1") << "the row keeps the technician's value";
        EXPECT_TRUE(relay.force_box->toolTip().isEmpty()) << "the technician's own force";
    }
    // The force byte is the second of the four, so signal 36 has it at 4 * 36 + 1 = 145.
    EXPECT_EQ(display.block_data(1)[4 * 36 + 1], 1) << "the write carries the forced record";
    EXPECT_EQ(display.block_data(1)[4 * 35 + 1], 0);
    ASSERT_EQ(controller_holds.count(36), 1u);

    QTest::mouseClick(relay.force_box, Qt::LeftButton);
    EXPECT_EQ(display.shown()[36].force(), 0);
    write(2);
    reply_all(2, 0);
    EXPECT_TRUE(display.write_pending()) << "a block-2 write does not carry the release";
    // No block 1 reply has come since the release, yet the received record already has force 0:
    // the display has changed it itself. It is therefore no proof that the controller let go; the
    // tool-tip and forced_count still tell that the release is open.
    EXPECT_EQ(display.received()[36].force(), 0);
    EXPECT_FALSE(relay.force_box->toolTip().isEmpty()) << "sent, not confirmed";
    EXPECT_EQ(display.forced_count(), 1);
    write(2);
    reply_all(2, 0);
    EXPECT_TRUE(display.write_pending());
    // This write carries record 36 without force, which erases the entry. The reply has to come
    // after it: an earlier block 1 reply would still have reported the signal as held.
    write(1);
    EXPECT_EQ(controller_holds.count(36), 0u);
    reply_all(1, 0);
    EXPECT_FALSE(display.write_pending());
    EXPECT_EQ(display.forced_count(), 0);
    EXPECT_EQ(relay.value_edit->text(), "0") << "the row follows the controller again";
    EXPECT_TRUE(relay.force_box->toolTip().isEmpty());
}

TEST_F(Display, a_force_the_controller_holds_ticks_the_box_and_says_so_in_the_window_language) {
    const struct {
        bool german;
        const char* word; // in the tool-tip
    } cases[] = {{true, "MIV hält"}, {false, "MIV drží"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Declared before owner and so destroyed after it, the reverse of the fixture, where the
        // display goes before its window. Tsignalypc has to bear both orders.
        Tsignalypc fresh;
        QWidget owner;
        fresh.build(&owner, 30, 180, c.german, 700, true);
        controller_holds.clear();
        controller_holds[61] = record_of(kind_onoff, state_ok, 1, 1);
        // Block 2 filled by hand, since reply() works on the fixture's display and not on fresh.
        for (int k = 0; k < Tsignalypc::block_count(2); ++k)
            fresh.store_received(controller_holds.count(59 + k) ? controller_holds[59 + k]
                                                                : record_of(kind_tepl, state_ok, 0),
                                 59 + k);
        fresh.refresh_from_received();
        TconfEdit& burner = *fresh.row(61);
        EXPECT_TRUE(burner.force_box->isChecked());
        EXPECT_EQ(burner.value_edit->text(), "1");
        EXPECT_TRUE(burner.force_box->toolTip().contains(QString::fromUtf8(c.word)))
            << burner.force_box->toolTip().toStdString();
        EXPECT_FALSE(fresh.write_pending()) << "nothing is written for it";
        // The force has to stay in the record: the controller releases a signal whose record
        // arrives without it, so a block 2 write for another signal would otherwise end this
        // force.
        EXPECT_EQ(fresh.received()[61].force(), 1) << "a write for another signal carries it unchanged";
        EXPECT_EQ(fresh.forced_count(), 1);

        fresh.relabel(!c.german, true);
        EXPECT_FALSE(burner.force_box->toolTip().contains(QString::fromUtf8(c.word)));

        // Here one reply without force is enough, with no write in between, because the force was
        // not the technician's.
        fresh.store_received(record_of(kind_onoff, state_ok, 0), 61);
        fresh.refresh_from_received();
        EXPECT_FALSE(burner.force_box->isChecked()) << "the controller let it go";
        EXPECT_EQ(burner.value_edit->text(), "0");
        EXPECT_TRUE(burner.force_box->toolTip().isEmpty());
        EXPECT_EQ(fresh.forced_count(), 0);
    }
}

// Replies come every quarter second; a technician typing a value must be able to finish and leave it.
TEST_F(Display, a_row_holding_typed_text_is_not_refreshed_until_it_is_taken_or_left) {
    build(false);
    window.show();
    window.activateWindow();
    // Keyboard focus follows the active window; without this wait, moving the focus below might
    // not count as leaving the row.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    reply_all(1, 200);
    // Typed 21.7 is taken as 217 tenths. abc is no number, so the record keeps 200 from before the
    // typing, not the 300 that arrives meanwhile, while the text stays as typed.
    const struct {
        const char* typed;
        std::int16_t taken; // the record after leaving
        const char* after_leaving;
    } cases[] = {{"21.7", 217, "21.7"}, {"abc", 200, "abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit& edit = *display.row(0)->value_edit;
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, c.typed);
        // Read after typing, so that the check below compares with the colour of a row being
        // edited.
        const QColor typed_colour = edit.palette().color(QPalette::Base);

        reply_all(1, 300);
        EXPECT_EQ(edit.text(), c.typed) << "not overwritten by the reply";
        EXPECT_EQ(edit.palette().color(QPalette::Base), typed_colour);
        EXPECT_EQ(display.row(1)->value_edit->text(), "30.0") << "the other rows follow the reply";

        display.row(1)->value_edit->setFocus();
        EXPECT_EQ(display.shown()[0].value(), c.taken);
        EXPECT_EQ(edit.text(), c.after_leaving);
        // Also puts row 0 back to 200, the starting value the next case relies on.
        reply_all(1, 200);
        EXPECT_EQ(edit.text(), "20.0") << "refreshed again once left";
        EXPECT_EQ(edit.palette().color(QPalette::Base), TconfEdit::window_colour());
    }
}

} // namespace
} // namespace ovex
