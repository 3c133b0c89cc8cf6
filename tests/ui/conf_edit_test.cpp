/*
 * Drives a TconfEdit bound to a T_signal through focus changes, key presses and mouse clicks, then
 * compares the record, the text shown and the background colour. A test sets the locale if it
 * needs another than C, builds a row with make_row, types with type_over and moves the focus with
 * leave, which is what makes the row take the text. The colour is the row's verdict: the window's
 * colour when text and record agree, yellow when a usable text differs from the record, red when
 * the text cannot be taken. Temperatures are stored in tenths and valves as whole numbers, so 215
 * reads 21.5 on one row and 215 on the other.
 */
#include "app/Locale_binding.h"
#include "signals/Decimal_separator.h"
#include "signals/TconfEdit.h"
#include "ui/signal_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

namespace ovex {
namespace {

using test::record_of;
using test::same_bytes;

// Reads the Base role, the background of an entry field, so it serves the line edit and the
// choosers alike. It sees colours set through the palette; a row painted by other means would need
// another way to look.
QColor entry_colour(const QWidget* control) {
    return control->palette().color(QPalette::Base);
}

// A label paints its background with the Window role, not Base, so entry_colour would return an
// unrelated colour for it.
QColor label_colour(const QLabel* label) {
    return label->palette().color(QPalette::Window);
}

// One signal row on a shown, active window of its own, bound to record, with a second edit to move the
// focus to. Each make_row starts on a new window.
class Row : public testing::Test {
protected:
    // The literals in most tests use a decimal point, so the machine's own locale must not decide
    // how they are read.
    void SetUp() override { use_locale(QLocale::c()); }
    // The default locale belongs to the whole process. Without this reset, a test that chose Czech
    // or German would leave its comma to whatever runs next.
    void TearDown() override { use_locale(QLocale::c()); }

    // Sets Qt's default and the bound separator from one locale so that the two cannot disagree.
    // Call it before make_row, because the row writes its first text when it is shown.
    static void use_locale(const QLocale& locale) {
        QLocale::setDefault(locale);
        bind_decimal_separator(locale);
    }

    // Assigning owner destroys the previous window, so pointers and edit() references from an
    // earlier row must not be kept across calls. The row gets the address of the fixture's own
    // record, which lets a test read what was taken, or change the record, without asking the row.
    // An assertion failing in here returns from this helper, not from the calling test.
    void make_row(const T_signal& initial, bool editable = true, bool hide_choosers = true) {
        owner = std::make_unique<QWidget>();
        owner->resize(500, 100);
        elsewhere = new QLineEdit(owner.get());
        elsewhere->setGeometry(10, 60, 60, 20);
        record = initial;
        row = new TconfEdit(TconfEdit::signal_kind, owner.get(), 10, 10, hide_choosers);
        row->configure_as_signal(editable, &record, QStringLiteral("TEPLOTA TUV"));
        row->show();
        owner->show();
        owner->activateWindow();
        // Keyboard focus exists only inside an active window. Without this wait setFocus could
        // give the edit no real focus, and leaving it would then take nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    }

    // Looks the edit up through row on each call, so it follows the row to the newest make_row.
    QLineEdit& edit() { return *row->value_edit; }

    // Puts the cursor into the edit and types text over whatever it shows.
    void type_over(const char* text) {
        // Focus comes first so that a later leave has something to take it from. The old text is
        // deleted as a separate key press, so typing an empty string still leaves the edit empty,
        // which is how the "" case is made.
        edit().setFocus();
        edit().selectAll();
        QTest::keyClick(&edit(), Qt::Key_Delete);
        QTest::keyClicks(&edit(), QString::fromUtf8(text));
    }

    // Works through the focus change alone: an edit that had no focus gets no such event, and
    // nothing would be taken. Tests that do not type therefore call setFocus on the edit first.
    void leave() {
        elsewhere->setFocus();
        ASSERT_FALSE(edit().hasFocus());
    }

    // Declared before owner, and so destroyed after it: the row holds this record's address for as
    // long as the window is being torn down.
    T_signal record;
    std::unique_ptr<QWidget> owner;
    // A child of owner and deleted with it; its one job is to receive the focus.
    QLineEdit* elsewhere = nullptr;
    TconfEdit* row = nullptr;
};

// Showing the choosers moves the force box and the name 140 pixels to the right, from 130 to 270
// and from 155 to 295. The row is placed at 60, 40, and next_top gives 60, which is its top plus
// the edit's height of 20.
TEST_F(Row, controls_stand_where_the_display_expects_them) {
    struct Case {
        bool hide_choosers;
        int kind_left, state_left, box_left, label_left;
    };
    for (const Case c : {Case{true, 0, 0, 130, 155}, Case{false, 130, 200, 270, 295}}) {
        // Declared before placed, so that placed is destroyed first, while the window it was given
        // still exists.
        QWidget window;
        TconfEdit placed(TconfEdit::signal_kind, &window, 60, 40, c.hide_choosers);
        EXPECT_EQ(placed.value_edit->geometry(), QRect(60, 40, 65, 20));
        EXPECT_EQ(placed.force_box->pos(), QPoint(c.box_left, 44));
        EXPECT_EQ(placed.name_label->geometry(), QRect(c.label_left, 44, 200, 16));
        EXPECT_EQ(placed.name_label->text(), "....");
        EXPECT_EQ(placed.next_top(), 60);
        // isHidden tells whether the chooser itself was hidden. isVisible would be false in both
        // cases, because this window is never shown.
        EXPECT_EQ(placed.kind_chooser->isHidden(), c.hide_choosers);
        EXPECT_EQ(placed.state_chooser->isHidden(), c.hide_choosers);
        if (!c.hide_choosers) {
            EXPECT_EQ(placed.kind_chooser->pos(), QPoint(c.kind_left, 40));
            EXPECT_EQ(placed.state_chooser->pos(), QPoint(c.state_left, 40));
        }
        ASSERT_EQ(placed.kind_chooser->count(), 4);
        EXPECT_EQ(placed.kind_chooser->itemText(2), "OnOff");
        // The order of the items matters as well as their number: other tests compare currentIndex
        // directly with the state constants.
        ASSERT_EQ(placed.state_chooser->count(), 5);
        EXPECT_EQ(placed.state_chooser->itemText(4), "Nepr");
        // Built without a single event: no check painted the empty edit red.
        EXPECT_EQ(entry_colour(placed.value_edit), TconfEdit::window_colour());
        // Editing is granted by configure_as_signal, which has not been called here.
        EXPECT_FALSE(placed.editable());
    }
}

TEST_F(Row, a_typed_value_is_yellow_until_leaving_takes_it) {
    make_row(record_of(kind_tepl, state_ok, 200));
    EXPECT_EQ(edit().text(), "20.0");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());

    type_over("21.5");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::yellow);
    EXPECT_EQ(record.value(), 200) << "typing alone takes nothing";

    leave();
    EXPECT_EQ(record.value(), 215);
    EXPECT_EQ(record.kind(), kind_tepl);
    EXPECT_EQ(record.state(), state_ok);
    EXPECT_EQ(edit().text(), "21.5");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
}

// Two different limits are at work. -500.1 would be -5001, which fits 16 bits, yet it is refused,
// so the lower bound is -500 itself. Upwards the record decides: 3276.7 is 32767 and the last to
// fit, while 3276.8 would be 32768. The words nan and inf are there because number parsers may
// accept them although they have no tenths.
TEST_F(Row, leaving_takes_only_numbers_whose_tenths_fit_the_record) {
    const struct {
        const char* typed;
        std::optional<std::int16_t> stored; // nothing: red and not taken
        const char* shown;
    } cases[] = {
        {"-500", -5000, "-500.0"}, {"0.3", 3, "0.3"},        {"3276.7", 32767, "3276.7"},
        {"-500.1", {}, nullptr},   {"10000.1", {}, nullptr}, {"abc", {}, nullptr},
        {"", {}, nullptr},         {"12e", {}, nullptr},     {"3276.8", {}, nullptr},
        {"4000", {}, nullptr},     {"10000", {}, nullptr},   {"1,5", {}, nullptr},
        {"nan", {}, nullptr},      {"inf", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        make_row(record_of(kind_tepl, state_ok, 200));
        const T_signal before = record;
        type_over(c.typed);
        // A text that cannot be taken is red while it is being typed, before the edit is left.
        if (!c.stored) {
            EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
        }
        leave();
        if (c.stored) {
            EXPECT_EQ(record.value(), *c.stored);
            EXPECT_EQ(edit().text(), c.shown);
            EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
        } else {
            EXPECT_TRUE(same_bytes(record, before)) << "value " << record.value();
            EXPECT_EQ(entry_colour(&edit()), TconfEdit::red) << "red until the next show";
            EXPECT_EQ(edit().text(), QString::fromUtf8(c.typed));
        }
    }
}

// 21.59 is 215.9 tenths and is cut to 215, not rounded to 216. The edit then shows 21.5, and
// yellow tells the technician that this is not the number typed.
TEST_F(Row, tenths_are_truncated_and_the_edit_stays_yellow_when_the_taken_value_differs) {
    make_row(record_of(kind_tepl, state_ok, 200));
    type_over("21.59");
    leave();
    EXPECT_EQ(record.value(), 215);
    EXPECT_EQ(edit().text(), "21.5");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::yellow);
}

// The record holds 123 behind each placeholder. Passing through the edit must neither parse the
// placeholder nor disturb that hidden value.
TEST_F(Row, placeholders_other_than_blank_leave_the_edit_red_and_are_never_taken) {
    const struct {
        int kind, state;
        const char* text;
        bool red;
    } cases[] = {
        {kind_tepl, state_nein, "...", true},  {kind_tepl, state_chyb, "ERR", true},
        {kind_vent, state_nepr, "-x-", true},  {kind_tepl, state_nepo, "   ", false},
        {kind_nepo, state_nepo, "   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        make_row(record_of(c.kind, c.state, 123));
        EXPECT_EQ(edit().text(), c.text);
        EXPECT_EQ(entry_colour(&edit()), c.red ? TconfEdit::red : TconfEdit::window_colour());
        const T_signal before = record;
        // Without this the edit would have no focus to lose, and the comparison below would pass
        // without testing anything.
        edit().setFocus();
        leave();
        EXPECT_TRUE(same_bytes(record, before));
    }
}

// w and q go up by a tenth, s and a down. The new value is in the record after the key press
// alone, with no Enter and no change of focus.
TEST_F(Row, lower_case_w_q_s_a_nudge_the_value_and_take_it) {
    const struct {
        char key;
        const char* text;
        std::int16_t stored;
    } cases[] = {{'w', "21.6", 216}, {'q', "21.6", 216}, {'s', "21.4", 214}, {'a', "21.4", 214}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        make_row(record_of(kind_tepl, state_ok, 215));
        edit().setFocus();
        QTest::keyClick(&edit(), c.key);
        EXPECT_EQ(edit().text(), c.text) << "the key itself never reaches the edit";
        EXPECT_EQ(record.value(), c.stored);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
    }
}

// A valve row stores whole numbers, so its nudge is one whole step; a tenth would be cut off again.
TEST_F(Row, a_valve_row_nudges_by_one) {
    // In both kinds a press moves the stored number by one; what differs is the text, 45 to 46
    // here against 21.5 to 21.6 on a temperature row.
    const struct {
        char key;
        const char* text;
        std::int16_t stored;
    } cases[] = {{'w', "46", 46}, {'s', "44", 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        make_row(record_of(kind_vent, state_ok, 45));
        edit().setFocus();
        QTest::keyClick(&edit(), c.key);
        EXPECT_EQ(edit().text(), c.text);
        EXPECT_EQ(record.value(), c.stored);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
    }
}

// A nudge needs a lower-case key and a number to start from. W fails the first condition and "..."
// the second, so the character is typed as usual and turns the text into something that cannot be
// taken.
TEST_F(Row, other_keys_and_texts_that_are_no_number_reach_the_edit) {
    const struct {
        int state;
        char key;
        const char* text;
    } cases[] = {{state_ok, 'W', "21.5W"}, {state_ok, 'x', "21.5x"}, {state_nein, 'w', "...w"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        make_row(record_of(kind_tepl, c.state, 215));
        const T_signal before = record;
        edit().setFocus();
        QTest::keyClick(&edit(), c.key);
        EXPECT_EQ(edit().text(), c.text);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
        EXPECT_TRUE(same_bytes(record, before));
    }
}

// One step more would be 32768, which as a 16-bit number reads back as -32768, or -3276.8 degrees.
TEST_F(Row, a_nudge_past_the_record_range_is_refused) {
    make_row(record_of(kind_tepl, state_ok, 32767));
    edit().setFocus();
    QTest::keyClick(&edit(), 'w');
    EXPECT_EQ(record.value(), 32767) << "3276.8 has no 16-bit form and must not wrap";
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
}

// Each click puts the opposite value into the edit and takes it at once. On means non-zero, so the
// stored 10 counts as on and the second click goes back to 0.
TEST_F(Row, clicking_the_name_of_an_on_off_row_switches_it) {
    make_row(record_of(kind_onoff, state_ok, 0));
    EXPECT_EQ(label_colour(row->name_label), TconfEdit::sky_blue);
    QTest::mouseClick(row->name_label, Qt::LeftButton);
    EXPECT_EQ(edit().text(), "1");
    EXPECT_EQ(record.value(), 10) << "taken as tenths, like every typed value";
    EXPECT_EQ(label_colour(row->name_label), TconfEdit::lime);
    QTest::mouseClick(row->name_label, Qt::LeftButton);
    EXPECT_EQ(edit().text(), "0");
    EXPECT_EQ(record.value(), 0);
    EXPECT_EQ(label_colour(row->name_label), TconfEdit::sky_blue);
}

// The right button opens the name's menu and the middle one means nothing: neither may switch the signal,
// which on a forced row is written to the controller.
TEST_F(Row, only_the_left_button_on_the_name_switches_an_on_off_row) {
    make_row(record_of(kind_onoff, state_ok, 0));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::BackButton}) {
        const T_signal before = record;
        QTest::mouseClick(row->name_label, button);
        EXPECT_EQ(edit().text(), "0") << button;
        EXPECT_TRUE(same_bytes(record, before)) << button;
    }
    // Shows that this row does switch, so the unchanged record above is due to the buttons and not
    // to a label that ignores clicks.
    QTest::mouseClick(row->name_label, Qt::LeftButton);
    EXPECT_EQ(record.value(), 10);
}

// The value -1 shows that on means non-zero rather than positive. State 5 lies beyond the
// chooser's five items, 0 to 4, and must not pass for ok.
TEST_F(Row, on_off_label_is_lime_only_when_on_and_ok) {
    const struct {
        int state;
        std::int16_t value;
        QColor colour;
    } cases[] = {{state_ok, -1, TconfEdit::lime},
                 {state_ok, 0, TconfEdit::sky_blue},
                 {state_chyb, 1, TconfEdit::sky_blue},
                 {5, 1, TconfEdit::sky_blue}};
    for (const auto& c : cases) {
        make_row(record_of(kind_onoff, c.state, c.value));
        EXPECT_EQ(label_colour(row->name_label), c.colour) << c.state << " " << c.value;
    }
}

// Starts from 0, where a switch would be plain to see: the same click turns an on/off row to 1.
TEST_F(Row, clicking_the_name_of_a_temperature_row_changes_nothing) {
    make_row(record_of(kind_tepl, state_ok, 0));
    const T_signal before = record;
    QTest::mouseClick(row->name_label, Qt::LeftButton);
    EXPECT_EQ(edit().text(), "0.0");
    EXPECT_TRUE(same_bytes(record, before));
}

// Taking happens in two steps. The tick writes the force byte and moves the state chooser to ok on
// the screen only; the record keeps its error state. Leaving the edit then stores 450 together
// with the chooser's state, so the row can show 45.0 instead of ERR.
TEST_F(Row, ticking_force_on_an_error_row_forces_at_once_and_the_next_value_takes_state_ok) {
    make_row(record_of(kind_tepl, state_chyb, 0));
    EXPECT_EQ(edit().text(), "ERR");
    QTest::mouseClick(row->force_box, Qt::LeftButton);
    ASSERT_TRUE(row->force_box->isChecked());
    EXPECT_EQ(record.force(), 1);
    EXPECT_EQ(row->state_chooser->currentIndex(), state_ok);
    EXPECT_EQ(record.state(), state_chyb) << "nothing but the force byte is taken yet";
    EXPECT_EQ(record.value(), 0);

    type_over("45");
    leave();
    EXPECT_EQ(record.value(), 450);
    EXPECT_EQ(record.state(), state_ok);
    EXPECT_EQ(record.kind(), kind_tepl);
    EXPECT_EQ(record.force(), 1);
    EXPECT_EQ(edit().text(), "45.0");

    QTest::mouseClick(row->force_box, Qt::LeftButton);
    EXPECT_EQ(record.force(), 0) << "clearing the box releases at once";
}

TEST_F(Row, a_changed_chooser_is_yellow_until_taken) {
    // The choosers have to be visible here, since a hidden widget cannot receive the focus.
    make_row(record_of(kind_tepl, state_ok, 200), true, false);
    row->state_chooser->setFocus();
    QTest::keyClick(row->state_chooser, Qt::Key_Down);
    ASSERT_EQ(row->state_chooser->currentIndex(), state_chyb);
    EXPECT_EQ(entry_colour(row->state_chooser), TconfEdit::yellow);
    EXPECT_EQ(record.state(), state_ok);
    elsewhere->setFocus();
    EXPECT_EQ(record.state(), state_chyb);
    // The value is still 200, but the state decides whether it is shown as a number.
    EXPECT_EQ(edit().text(), "ERR");
    EXPECT_EQ(entry_colour(row->state_chooser), TconfEdit::window_colour());
}

// Each attempt is answered by drawing the record again: typed keys vanish, the force box unticks
// itself and the nudge has no effect.
TEST_F(Row, a_row_that_is_not_editable_only_redraws_itself) {
    make_row(record_of(kind_tepl, state_ok, 200), false);
    const T_signal before = record;
    type_over("21.5");
    EXPECT_EQ(edit().text(), "20.0");
    QTest::mouseClick(row->force_box, Qt::LeftButton);
    EXPECT_FALSE(row->force_box->isChecked());
    edit().setFocus();
    QTest::keyClick(&edit(), 'w');
    leave();
    EXPECT_EQ(edit().text(), "20.0");
    EXPECT_TRUE(same_bytes(record, before));
}

// Replies refresh the row twice a second, mostly with the value it shows already: the same text again
// leaves what the technician has selected in the edit alone; a new value replaces it.
TEST_F(Row, a_refresh_with_the_shown_value_leaves_the_selection_alone) {
    make_row(record_of(kind_tepl, state_ok, 200));
    edit().setFocus();
    edit().setSelection(0, 2);
    // QLineEdit's setText drops the selection even when the text is the same, so the row must not
    // call it for an unchanged value.
    row->show();
    EXPECT_EQ(edit().selectedText(), "20");
    record.set_value(215);
    row->show();
    EXPECT_EQ(edit().text(), "21.5");
    EXPECT_TRUE(edit().selectedText().isEmpty());
}

TEST_F(Row, numbers_are_read_and_written_with_a_decimal_comma_under_a_czech_locale) {
    use_locale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    make_row(record_of(kind_tepl, state_ok, 215));
    EXPECT_EQ(edit().text(), "21,5");
    type_over("22,5");
    leave();
    EXPECT_EQ(record.value(), 225);
    EXPECT_EQ(edit().text(), "22,5");
    edit().setFocus();
    QTest::keyClick(&edit(), 'w');
    EXPECT_EQ(edit().text(), "22,6");
    EXPECT_EQ(record.value(), 226);
}

// A technician used to the point types one on a Czech or German PC: it is the decimal separator too, since
// neither language groups digits in these fields.
TEST_F(Row, a_decimal_point_is_taken_under_a_comma_locale_too) {
    // Under a comma locale either mark may stand for the decimal separator, but one number can
    // hold just one of them. So 1000.5 gives 10005, while 1.000,5 is refused rather than read with
    // a group separator. The C locale gains nothing in return: its comma stays refused.
    const struct {
        QLocale locale;
        const char* typed;
        std::optional<std::int16_t> stored; // nothing: refused
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::Czech, QLocale::CzechRepublic), "-7.5", -75, "-7,5"},
        {QLocale(QLocale::Czech, QLocale::CzechRepublic), "-7,5", -75, "-7,5"},
        {QLocale(QLocale::German, QLocale::Germany), "-7.5", -75, "-7,5"},
        {QLocale(QLocale::German, QLocale::Germany), "1000.5", 10005, "1000,5"},
        {QLocale(QLocale::German, QLocale::Germany), "1.000,5", {}, nullptr},
        {QLocale(QLocale::Czech, QLocale::CzechRepublic), "1.5,3", {}, nullptr},
        {QLocale::c(), "1,5", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale.name().toStdString() << " " << c.typed);
        use_locale(c.locale);
        make_row(record_of(kind_tepl, state_ok, 215));
        type_over(c.typed);
        leave();
        if (c.stored) {
            EXPECT_EQ(record.value(), *c.stored);
            EXPECT_EQ(edit().text(), c.shown);
            EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
        } else {
            EXPECT_EQ(record.value(), 215);
            EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
        }
    }
}

// A valve's value is a whole number: the row stores what is typed, not ten times as much.
TEST_F(Row, a_valve_row_stores_the_whole_number_typed) {
    // 45.7 is cut to 45. 10000 fits here as it stands, although a temperature row refuses it
    // because its tenths would be 100000.
    const struct {
        const char* typed;
        std::int16_t stored;
        const char* shown;
    } cases[] = {{"45", 45, "45"}, {"-3", -3, "-3"}, {"45.7", 45, "45"}, {"10000", 10000, "10000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        make_row(record_of(kind_vent, state_ok, 40));
        ASSERT_EQ(edit().text(), "40");
        type_over(c.typed);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::yellow);
        leave();
        EXPECT_EQ(record.value(), c.stored);
        EXPECT_EQ(record.kind(), kind_vent);
        EXPECT_EQ(edit().text(), c.shown);
    }
    // The colour compares values, not whether something was typed: 45 typed over a stored 45
    // leaves nothing to take.
    make_row(record_of(kind_vent, state_ok, 45));
    type_over("45");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour()) << "the value the valve holds";
}

// With a row forced at 5.5, the technician types 10 and presses Enter: the controller must get 10, and the
// edit may turn the window's colour only once it has.
TEST_F(Row, enter_takes_the_value_as_leaving_does_and_an_untaken_value_stays_yellow) {
    // Escape neither takes the text nor discards it. A refused text also stays held after Return,
    // unlike after leaving the edit, where the row lets go of it.
    const struct {
        const char* typed;
        Qt::Key key;
        std::int16_t stored;
        QColor colour;
        bool still_typed;
    } cases[] = {
        {"10", Qt::Key_Return, 100, TconfEdit::window_colour(), false},
        {"10", Qt::Key_Enter, 100, TconfEdit::window_colour(), false},
        {"10", Qt::Key_Escape, 55, TconfEdit::yellow, true},
        {"abc", Qt::Key_Return, 55, TconfEdit::red, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.key);
        T_signal forced = record_of(kind_tepl, state_ok, 55, 1);
        make_row(forced);
        ASSERT_TRUE(row->force_box->isChecked());
        type_over(c.typed);
        QTest::keyClick(&edit(), c.key);
        EXPECT_EQ(record.value(), c.stored);
        EXPECT_EQ(record.force(), 1);
        EXPECT_EQ(entry_colour(&edit()), c.colour);
        EXPECT_EQ(row->holds_typed_text(), c.still_typed);
        // The focus has not moved, so the value was taken by the key itself and not by a focus
        // change.
        EXPECT_TRUE(edit().hasFocus());
    }
}

// A force taken while the edit's text is refused holds the controller at the old value: the row says so.
TEST_F(Row, a_forced_row_whose_text_is_refused_says_that_the_old_value_is_held) {
    const struct {
        bool german;
        const char* word;
    } cases[] = {{true, "nicht übernommen"}, {false, "nepřevezme"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        make_row(record_of(kind_tepl, state_ok, 55));
        // Needed after each make_row, which builds a new row.
        row->set_german(c.german);
        type_over("7x5");
        QTest::mouseClick(row->force_box, Qt::LeftButton);
        ASSERT_EQ(record.force(), 1) << "the box is taken at once, as before";
        EXPECT_EQ(record.value(), 55);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
        const QString note = row->force_box->toolTip();
        EXPECT_TRUE(note.contains(QString::fromUtf8(c.word))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("7x5")));
        EXPECT_TRUE(note.contains(QStringLiteral("5.5"))) << "the value held";
        EXPECT_EQ(edit().toolTip(), note);

        // An accepted value must clear the note from both the box and the edit, or the row would
        // go on reporting an old value that is no longer held.
        type_over("7.5");
        leave();
        EXPECT_EQ(record.value(), 75);
        EXPECT_TRUE(row->force_box->toolTip().isEmpty());
        EXPECT_TRUE(edit().toolTip().isEmpty());
    }
    make_row(record_of(kind_tepl, state_ok, 55));
    type_over("7x5");
    leave();
    EXPECT_TRUE(row->force_box->toolTip().isEmpty()) << "not forced: red says enough";
}

// Written as the row reads numbers, so a nudged value of 1000 or more is taken in every locale.
TEST_F(Row, a_nudge_writes_no_group_separator_whatever_the_locale) {
    // With a group separator the row would write 1,500.1 or 1.500,1, which it refuses to read, and
    // the nudge would be lost.
    const struct {
        QLocale locale;
        const char* up;
        const char* down;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1500.1", "1499.9"},
        {QLocale(QLocale::German, QLocale::Germany), "1500,1", "1499,9"},
        {QLocale(QLocale::Czech, QLocale::CzechRepublic), "1500,1", "1499,9"},
        {QLocale::c(), "1500.1", "1499.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        use_locale(c.locale);
        make_row(record_of(kind_tepl, state_ok, 15000));
        edit().setFocus();
        QTest::keyClick(&edit(), 'w');
        EXPECT_EQ(edit().text(), c.up);
        EXPECT_EQ(record.value(), 15001);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
        // Two steps down from 1500.1 pass through 1500.0 to 1499.9. The second press starts from
        // the text the first one wrote, so the row must be able to read its own output.
        QTest::keyClick(&edit(), 's');
        QTest::keyClick(&edit(), 's');
        EXPECT_EQ(edit().text(), c.down);
        EXPECT_EQ(record.value(), 14999);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
    }
}

// Keys that type nothing must not repaint a typed edit as if it had been taken.
TEST_F(Row, keys_that_type_no_character_leave_a_typed_edit_yellow) {
    make_row(record_of(kind_tepl, state_ok, 200));
    type_over("21.7");
    ASSERT_EQ(entry_colour(&edit()), TconfEdit::yellow);
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Shift,
                              Qt::Key_Control, Qt::Key_Alt, Qt::Key_F5}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&edit(), key);
        EXPECT_EQ(entry_colour(&edit()), TconfEdit::yellow);
        EXPECT_EQ(edit().text(), "21.7");
        EXPECT_EQ(record.value(), 200);
    }
    // The text also survived those keys as something still to be taken: 21.7 is stored as 217.
    leave();
    EXPECT_EQ(record.value(), 217);
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::window_colour());
}

// The technician looks something up in another program half way through typing a value: nothing is taken,
// and the typed text is still there when they come back and leave the edit.
TEST_F(Row, switching_to_another_program_takes_nothing_and_keeps_the_typed_text) {
    make_row(record_of(kind_tepl, state_ok, 200));
    type_over("21");
    ASSERT_TRUE(row->holds_typed_text());
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The edit has lost the focus here just as it does in leave. The row has to tell a window that
    // was deactivated from a focus that moved within the window.
    ASSERT_FALSE(edit().hasFocus());
    EXPECT_EQ(record.value(), 200) << "a half-typed value is not taken";
    EXPECT_EQ(edit().text(), "21");
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::yellow);
    EXPECT_TRUE(row->holds_typed_text());

    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    edit().setFocus();
    // Puts the cursor at the end with nothing selected, so that .4 extends the kept 21 to 21.4.
    // Over a selection it would replace the text, and the 214 below would not prove that 21 was
    // kept.
    edit().end(false);
    QTest::keyClicks(&edit(), ".4");
    leave();
    EXPECT_EQ(record.value(), 214);
    EXPECT_FALSE(row->holds_typed_text());
}

// The held flag and the colour are separate: after abc is left, the flag is cleared while the edit
// stays red.
TEST_F(Row, typed_text_is_held_until_it_is_taken_or_the_edit_is_left) {
    make_row(record_of(kind_tepl, state_ok, 200));
    EXPECT_FALSE(row->holds_typed_text()) << "shown, not typed";
    type_over("21.5");
    EXPECT_TRUE(row->holds_typed_text());
    QTest::keyClick(&edit(), 'w');
    EXPECT_FALSE(row->holds_typed_text()) << "a nudge takes it";

    type_over("abc");
    EXPECT_TRUE(row->holds_typed_text());
    leave();
    EXPECT_FALSE(row->holds_typed_text()) << "left, though nothing could be taken";
    EXPECT_EQ(entry_colour(&edit()), TconfEdit::red);
}

} // namespace
} // namespace ovex
