// A row draws a text it writes itself without the text-changed check, and leaves out a redraw when nothing
// has changed. Both must leave the row exactly as the check on every written text leaves it: each row here
// is held against a twin whose edit runs that check on every text, as the event is described.
#include "signals/Decimal_separator.h"
#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"
#include "signals/Tsignalypc.h"
#include "ui/signal_records.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace ovex {
namespace {

using test::record_of;

// Everything of a row that the technician sees or that is written to the controller.
struct Row_look {
    QString text;
    QColor edit, kind_entry, kind_face, state_entry, state_face, label;
    bool label_filled = false;
    int kind = 0, state = 0;
    bool box = false;
    QString box_tip, edit_tip;
    std::array<int, 4> record{};
    bool typed = false;
    bool operator==(const Row_look&) const = default;
};

void PrintTo(const Row_look& look, std::ostream* out) {
    *out << "text \"" << look.text.toStdString() << "\" edit " << look.edit.name().toStdString() << " kind "
         << look.kind << " " << look.kind_entry.name().toStdString() << "/"
         << look.kind_face.name().toStdString() << " state " << look.state << " "
         << look.state_entry.name().toStdString() << "/" << look.state_face.name().toStdString() << " label "
         << look.label.name().toStdString() << (look.label_filled ? " filled" : "") << " box " << look.box
         << " tips \"" << look.box_tip.toStdString() << "\" \"" << look.edit_tip.toStdString() << "\" record "
         << look.record[0] << " " << look.record[1] << " " << look.record[2] << " " << look.record[3]
         << (look.typed ? " typed" : "");
}

Row_look look_of(const TconfEdit& row) {
    Row_look look;
    look.text = row.value_edit->text();
    look.edit = row.value_edit->palette().color(QPalette::Base);
    look.kind_entry = row.kind_chooser->palette().color(QPalette::Base);
    look.kind_face = row.kind_chooser->palette().color(QPalette::Button);
    look.state_entry = row.state_chooser->palette().color(QPalette::Base);
    look.state_face = row.state_chooser->palette().color(QPalette::Button);
    look.label = row.name_label->palette().color(QPalette::Window);
    look.label_filled = row.name_label->autoFillBackground();
    look.kind = row.kind_chooser->currentIndex();
    look.state = row.state_chooser->currentIndex();
    look.box = row.force_box->isChecked();
    look.box_tip = row.force_box->toolTip();
    look.edit_tip = row.value_edit->toolTip();
    if (row.record() != nullptr) {
        for (std::size_t i = 0; i < look.record.size(); ++i)
            look.record[i] = row.record()->bytes()[i];
    }
    look.typed = row.holds_typed_text();
    return look;
}

// The edit runs the check on every text written into it, the ones show writes included.
void check_every_text(TconfEdit& row) {
    QObject::connect(row.value_edit, &QLineEdit::textChanged, &row, [&row] { row.check(); });
}

// Typed as the technician types, without the focus moving (leaving the edit would take the text).
void type_over(TconfEdit& row, const char* text) {
    row.value_edit->selectAll();
    QTest::keyClick(row.value_edit, Qt::Key_Delete);
    QTest::keyClicks(row.value_edit, QString::fromUtf8(text));
}

// The row under test and its twin, each on its own window and bound to its own record.
struct Twin_rows {
    explicit Twin_rows(bool editable) {
        for (Side& side : sides) {
            side.owner = std::make_unique<QWidget>();
            side.owner->resize(400, 60);
            side.row = new TconfEdit(TconfEdit::signal_kind, side.owner.get(), 10, 10, false);
            side.row->configure_as_signal(editable, &side.record, QStringLiteral("ČERPADLO TUV"));
        }
        check_every_text(*sides[1].row);
    }
    void each(const std::function<void(TconfEdit&, T_signal&)>& step) {
        for (Side& side : sides)
            step(*side.row, side.record);
    }
    void show(const T_signal& record) {
        each([&](TconfEdit& row, T_signal& bound) {
            bound = record;
            row.show();
        });
    }
    Row_look row_look() const { return look_of(*sides[0].row); }
    Row_look twin_look() const { return look_of(*sides[1].row); }

    struct Side {
        std::unique_ptr<QWidget> owner;
        TconfEdit* row = nullptr;
        T_signal record;
    };
    std::array<Side, 2> sides;
};

class Row_redraw : public testing::Test {
protected:
    void SetUp() override { set_decimal_separator("."); }
};

TEST_F(Row_redraw, every_text_show_writes_leaves_the_row_as_its_check_would) {
    const T_signal temperature = record_of(kind_tepl, state_ok, 200);
    const struct Start {
        const char* what;
        bool editable;
        std::function<void(TconfEdit&, T_signal&)> step;
    } starts[] = {
        {"just built", true,
         [](TconfEdit& row, T_signal& r) { r = record_of(kind_tepl, state_nein, 0), row.show(); }},
        {"showing 20.0", true, [&](TconfEdit& row, T_signal& r) { r = temperature, row.show(); }},
        {"showing ERR", true,
         [](TconfEdit& row, T_signal& r) { r = record_of(kind_tepl, state_chyb, 0), row.show(); }},
        {"held forced by the controller", true,
         [](TconfEdit& row, T_signal& r) { r = record_of(kind_onoff, state_ok, 10, 3), row.show(); }},
        {"typed 45.5, not taken", true,
         [&](TconfEdit& row, T_signal& r) { r = temperature, row.show(), type_over(row, "45.5"); }},
        {"typed abc, not taken", true,
         [&](TconfEdit& row, T_signal& r) { r = temperature, row.show(), type_over(row, "abc"); }},
        {"ticked here", true,
         [&](TconfEdit& row, T_signal& r) { r = temperature, row.show(), row.force_box->click(); }},
        {"ticked here, abc refused", true,
         [&](TconfEdit& row, T_signal& r) {
             r = temperature, row.show(), row.force_box->click(), type_over(row, "abc");
         }},
        {"not editable", false, [&](TconfEdit& row, T_signal& r) { r = temperature, row.show(); }},
    };
    const struct Target {
        const char* what;
        T_signal record;
    } targets[] = {
        {"not used", record_of(kind_nepo, state_nepo, 0)},
        {"no value yet", record_of(kind_tepl, state_nein, 0)},
        {"error", record_of(kind_tepl, state_chyb, 0)},
        {"not present", record_of(kind_tepl, state_nepr, 0)},
        {"kind 0, no value yet", record_of(kind_nepo, state_nein, 0)},
        {"kind 0, Ok: no text", record_of(kind_nepo, state_ok, 55)},
        {"20.0 again", record_of(kind_tepl, state_ok, 200)},
        {"21.5", record_of(kind_tepl, state_ok, 215)},
        {"20.3, not equal in single precision", record_of(kind_tepl, state_ok, 203)},
        {"-12.5", record_of(kind_tepl, state_ok, -125)},
        {"on", record_of(kind_onoff, state_ok, 10)},
        {"off", record_of(kind_onoff, state_ok, 0)},
        {"on/off in error", record_of(kind_onoff, state_chyb, 10)},
        {"valve 45", record_of(kind_vent, state_ok, 45)},
        {"21.5 forced", record_of(kind_tepl, state_ok, 215, 1)},
        {"20.0 with force byte 5", record_of(kind_tepl, state_ok, 200, 5)},
        {"21.5 with force byte 5", record_of(kind_tepl, state_ok, 215, 5)},
        {"no value yet, forced", record_of(kind_onoff, state_nein, 0, 1)},
    };
    for (const Start& start : starts) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(start.what) + " -> " + target.what);
            Twin_rows rows(start.editable);
            rows.each(start.step);
            ASSERT_EQ(rows.row_look(), rows.twin_look()) << "the start";
            rows.show(target.record);
            EXPECT_EQ(rows.row_look(), rows.twin_look());
            // The next reply brings the same record, as most replies do.
            rows.show(target.record);
            EXPECT_EQ(rows.row_look(), rows.twin_look()) << "shown again";
            // Then the technician leaves the edit, as leaving it takes what it holds.
            rows.each([](TconfEdit& row, T_signal&) { row.take(); });
            rows.show(target.record);
            EXPECT_EQ(rows.row_look(), rows.twin_look()) << "after a take";
        }
    }
}

// A redraw is left out only while nothing it draws from has changed. Whatever changed the row, the next
// reply leaves it as it leaves a row that nothing changed.
TEST_F(Row_redraw, a_row_redraws_whatever_changed_since_it_was_drawn) {
    using Step = std::function<void(TconfEdit&, T_signal&)>;
    const Step nothing = [](TconfEdit&, T_signal&) {};
    const T_signal twenty = record_of(kind_tepl, state_ok, 200);
    // 20.3 typed is not 203 tenths in single precision: the edit holding it is yellow until it is drawn
    // again.
    const T_signal twenty_3 = record_of(kind_tepl, state_ok, 203);
    // A forced placeholder is refused, and the row says so in its language.
    const T_signal forced_error = record_of(kind_tepl, state_chyb, 0, 1);
    const struct {
        const char* what;
        T_signal first;
        Step change;
        T_signal reply;
        // What the row that nothing changed is set to before it is drawn.
        Step set_alike;
    } cases[] = {
        {"the box set by the program", twenty,
         [](TconfEdit& row, T_signal&) { row.force_box->setChecked(true); }, twenty, nothing},
        {"a chooser moved by the program", twenty,
         [](TconfEdit& row, T_signal&) { row.state_chooser->setCurrentIndex(state_chyb); }, twenty, nothing},
        {"the text set by the program", twenty,
         [](TconfEdit& row, T_signal&) { row.value_edit->setText(QStringLiteral("33.3")); }, twenty, nothing},
        {"a nudge up to 20.3", record_of(kind_tepl, state_ok, 202),
         [](TconfEdit& row, T_signal&) { QTest::keyClick(row.value_edit, Qt::Key_W); }, twenty_3, nothing},
        {"a key that types nothing", twenty_3,
         [](TconfEdit& row, T_signal&) { QTest::keyClick(row.value_edit, Qt::Key_Escape); }, twenty_3,
         nothing},
        {"20.3 typed and taken", twenty,
         [](TconfEdit& row, T_signal&) {
             type_over(row, "20.3");
             row.take();
         },
         twenty_3, nothing},
        {"a name click", record_of(kind_onoff, state_ok, 0),
         [](TconfEdit& row, T_signal&) { QTest::mouseClick(row.name_label, Qt::LeftButton); },
         record_of(kind_onoff, state_ok, 0), nothing},
        {"the other language", forced_error, [](TconfEdit& row, T_signal&) { row.set_german(true); },
         forced_error, [](TconfEdit& row, T_signal&) { row.set_german(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        T_signal changed_record = c.first;
        TconfEdit changed(TconfEdit::signal_kind, &owner, 10, 10, false);
        changed.configure_as_signal(true, &changed_record, QStringLiteral("TEPLOTA TUV"));
        changed.show();
        c.change(changed, changed_record);
        changed_record = c.reply;
        changed.show();

        T_signal untouched_record = c.first;
        TconfEdit untouched(TconfEdit::signal_kind, &owner, 10, 40, false);
        untouched.configure_as_signal(true, &untouched_record, QStringLiteral("TEPLOTA TUV"));
        c.set_alike(untouched, untouched_record);
        untouched.show();
        untouched_record = c.reply;
        untouched.show();
        EXPECT_EQ(look_of(changed), look_of(untouched));
    }

    // Made not editable, the row refuses nothing any more.
    QWidget owner;
    T_signal record = forced_error;
    TconfEdit row(TconfEdit::signal_kind, &owner, 10, 10, false);
    row.configure_as_signal(true, &record, QStringLiteral("TEPLOTA TUV"));
    row.show();
    ASSERT_FALSE(row.force_box->toolTip().isEmpty());
    row.configure_as_signal(false, &record, QStringLiteral("TEPLOTA TUV"));
    row.show();
    EXPECT_TRUE(row.force_box->toolTip().isEmpty());
    EXPECT_TRUE(row.value_edit->toolTip().isEmpty());
}

TEST_F(Row_redraw, a_new_system_colour_reaches_a_row_that_shows_the_same_record) {
    const QPalette system = QApplication::palette();
    QPalette darker = system;
    darker.setColor(QPalette::Base, QColor(30, 30, 30));
    Twin_rows rows(true);
    rows.show(record_of(kind_tepl, state_ok, 200));
    QApplication::setPalette(darker);
    rows.show(record_of(kind_tepl, state_ok, 200));
    const Row_look look = rows.row_look();
    QApplication::setPalette(system);
    EXPECT_EQ(look.edit, QColor(30, 30, 30));
    EXPECT_EQ(look.kind_entry, QColor(30, 30, 30));
}

// Colours change where values change, once: no row passes through another colour on its way.
TEST_F(Row_redraw, a_new_value_changes_its_text_and_no_colour) {
    Twin_rows rows(true);
    rows.show(record_of(kind_tepl, state_ok, 200));
    TconfEdit& row = *rows.sides[0].row;
    struct Palette_changes final : public QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::PaletteChange ? 1 : 0;
            return false;
        }
        int count = 0;
    } changes;
    for (QWidget* control :
         std::initializer_list<QWidget*>{row.value_edit, row.kind_chooser, row.state_chooser})
        control->installEventFilter(&changes);
    for (const std::int16_t value : {203, 215, 203, -125, 200}) {
        SCOPED_TRACE(value);
        changes.count = 0;
        rows.show(record_of(kind_tepl, state_ok, value));
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(row.value_edit->palette().color(QPalette::Base), TconfEdit::window_colour());
    }
}

// The display as the main window has it, held against a twin whose rows all check every text: replies,
// forces by the technician and by the controller, typed text, a release of everything.
class Display_twins : public testing::Test {
protected:
    void SetUp() override {
        set_decimal_separator(".");
        for (std::size_t i = 0; i < 2; ++i) {
            windows[i].resize(1300, 720);
            displays[i].build(&windows[i], 30, 180, false, 700, true);
            windows[i].show();
        }
        for (int signal = 0; signal < signal_count; ++signal) {
            if (TconfEdit* row = displays[1].row(signal))
                check_every_text(*row);
        }
    }

    // Signal s reports value_of(s) in state_of(s), and force_of(s) as its force byte.
    void reply(int block, const std::function<T_signal(int signal, int kind)>& record_for) {
        for (Tsignalypc& display : displays) {
            for (int k = 0; k < Tsignalypc::block_count(block); ++k) {
                const int signal = Tsignalypc::block_first(block) + k;
                display.store_received(
                    record_for(signal, signal_catalogue()[static_cast<std::size_t>(signal)].kind), signal);
            }
            display.refresh_from_received();
        }
    }
    void both_blocks(const std::function<T_signal(int, int)>& record_for) {
        reply(1, record_for);
        reply(2, record_for);
    }
    void on_rows(int signal, const std::function<void(TconfEdit&)>& step) {
        for (Tsignalypc& display : displays)
            step(*display.row(signal));
    }

    void expect_alike(const char* step) {
        SCOPED_TRACE(step);
        for (int signal = 0; signal < signal_count; ++signal) {
            const TconfEdit* row = displays[0].row(signal);
            if (row == nullptr)
                continue;
            EXPECT_EQ(look_of(*row), look_of(*displays[1].row(signal))) << "signal " << signal;
            EXPECT_TRUE(test::same_bytes(displays[0].received()[signal], displays[1].received()[signal]))
                << "signal " << signal;
        }
        EXPECT_EQ(displays[0].write_pending(), displays[1].write_pending());
        EXPECT_EQ(displays[0].forced_count(), displays[1].forced_count());
    }

    std::array<QWidget, 2> windows;
    std::array<Tsignalypc, 2> displays;
};

TEST_F(Display_twins, every_reply_and_force_leaves_both_displays_alike) {
    // A plant of sorts: values drift with the round, some signals fall into error or out of reach.
    int round = 0;
    const auto plant = [&](int signal, int kind) {
        const int state = (signal + round) % 11 == 0   ? state_chyb
                          : (signal + round) % 13 == 0 ? state_nein
                                                       : state_ok;
        const auto value = static_cast<std::int16_t>(
            kind == kind_onoff ? ((signal + round) % 2) * 10 : 200 + (signal * 7 + round * 3) % 90);
        return record_of(kind, state, value);
    };
    for (round = 0; round < 3; ++round) {
        both_blocks(plant);
        expect_alike("replies");
    }
    // The controller holds signal 61 forced on its own, with a force byte other than 1.
    const auto held = [&](int signal, int kind) {
        return signal == 61 ? record_of(kind_onoff, state_ok, 0, 3) : plant(signal, kind);
    };
    both_blocks(held);
    expect_alike("held by the controller");
    both_blocks(held);
    expect_alike("held again");
    // The technician forces signal 36 and switches it on, and types into signal 0 without leaving it.
    on_rows(36, [](TconfEdit& row) { row.force_box->click(); });
    on_rows(36, [](TconfEdit& row) { QTest::mouseClick(row.name_label, Qt::LeftButton); });
    on_rows(0, [](TconfEdit& row) { type_over(row, "21.7"); });
    ++round;
    both_blocks(held);
    expect_alike("forced here, typed");
    on_rows(0, [](TconfEdit& row) { QTest::keyClick(row.value_edit, Qt::Key_Return); });
    ++round;
    both_blocks(held);
    expect_alike("typed text taken");
    for (Tsignalypc& display : displays)
        display.release_all();
    expect_alike("all released");
    for (int more = 0; more < 3; ++more) {
        ++round;
        both_blocks(plant);
        expect_alike("after the release");
    }
}

} // namespace
} // namespace ovex
