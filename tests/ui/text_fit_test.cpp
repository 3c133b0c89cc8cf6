// Every caption and signal name against the room its control gives it, with the fonts the program loads.
#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"
#include "tests/ui/shell_fixture.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <map>

namespace ovex::test {
namespace {

// Where the text is drawn in the control, in the control's own coordinates.
QRect text_area(const QWidget& control) {
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    const auto& label = static_cast<const QLabel&>(control);
    const int margin = label.margin() + std::max(label.indent(), 0);
    return label.contentsRect().adjusted(margin, 0, -margin, 0);
}

QString text_of(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    return static_cast<const QLabel&>(control).text();
}

// The width the text can show in: its area, cut where the parent ends.
int room_of(const QWidget& control) {
    const QRect area = text_area(control).translated(control.pos());
    const int right = std::min(area.right() + 1, control.parentWidget()->width());
    return std::max(0, right - std::max(area.left(), 0));
}

// What does not fit, keyed by window and text: "needs N px, has M px".
using Misfits = std::map<QString, QString>;

void measure(const QWidget& window, Misfits& misfits) {
    QList<QWidget*> controls;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // Tool buttons show their images only.
        if (control->window() == &window && control->isVisibleTo(&window) &&
            qobject_cast<QToolButton*>(control) == nullptr &&
            (qobject_cast<QAbstractButton*>(control) != nullptr || qobject_cast<QLabel*>(control) != nullptr))
            controls << control;
    }
    for (const QWidget* control : controls) {
        const QString text = text_of(*control);
        if (text.isEmpty())
            continue;
        const int needs = control->fontMetrics().horizontalAdvance(text);
        const int has = room_of(*control);
        if (needs > has)
            misfits[window.windowTitle() + ": \"" + text + "\""] =
                QStringLiteral("needs %1 px, has %2 px").arg(needs).arg(has);
    }
}

// The left edge of the nearest value box or force box to the right of x on the rows that share the line
// from top to bottom, or the designed right edge of the window.
int next_control_left(const Tsignalypc& display, int x, int top, int bottom) {
    int limit = TSDIAppForm::client_width;
    for (int signal = 0; signal < signal_count; ++signal) {
        const TconfEdit* row = display.row(signal);
        if (row == nullptr)
            continue;
        for (const QWidget* control :
             {static_cast<const QWidget*>(row->value_edit), static_cast<const QWidget*>(row->force_box)}) {
            const QRect place = control->geometry();
            if (place.left() > x && place.top() <= bottom && place.bottom() >= top)
                limit = std::min(limit, place.left());
        }
    }
    return limit;
}

// Each name's text within its label, and the label (a coloured bar on an on/off row) ending before the
// box that follows it on the same line and within the designed width.
void measure_names(const TSDIAppForm& form, Misfits& misfits) {
    const Tsignalypc& display = form.signal_display;
    const QString language = form.german() ? QStringLiteral("German") : QStringLiteral("Czech");
    for (int signal = 0; signal < signal_count; ++signal) {
        const TconfEdit* row = display.row(signal);
        if (row == nullptr)
            continue;
        const QLabel& name = *row->name_label;
        const QRect bar = name.geometry();
        const QRect text = text_area(name).translated(bar.topLeft());
        const int needs = name.fontMetrics().horizontalAdvance(name.text());
        const int limit = next_control_left(display, bar.left(), bar.top(), bar.bottom());
        const QString where = QStringLiteral("%1 name %2 \"%3\"").arg(language).arg(signal).arg(name.text());
        if (text.left() + needs > std::min(text.right() + 1, limit))
            misfits[where] = QStringLiteral("needs %1 px from x %2, has %3 px")
                                 .arg(needs)
                                 .arg(text.left())
                                 .arg(std::min(text.right() + 1, limit) - text.left());
        else if (bar.right() + 1 > limit)
            misfits[where] = QStringLiteral("label reaches x %1, the next box or the edge is at %2")
                                 .arg(bar.right() + 1)
                                 .arg(limit);
    }
}

std::string listed(const Misfits& misfits) {
    std::string text;
    for (const auto& [where, how] : misfits)
        text += (where + " " + how + "\n").toStdString();
    return text;
}

// The program's windows at their designed sizes.
class Text_fit : public Shell_test {};

TEST_F(Text_fit, every_caption_and_signal_name_fits_its_control_in_both_languages) {
    start();
    windows->show();
    Misfits misfits;
    for (const bool german : {true, false}) {
        if (form().german() != german)
            QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
        ASSERT_EQ(form().german(), german);
        measure(form(), misfits);
        measure_names(form(), misfits);
    }
    measure(windows->OknoDebug, misfits);
    measure(windows->log_win, misfits);
    Tprogress_win& progress = windows->progress_win;
    for (const char* caption : {"Reading from the device", "Writing to the device", "CHYBA DAT"}) {
        progress.show(caption, 100, false);
        progress.update(0);
        measure(progress, misfits);
    }

    // Without the metric-compatible faces the names fall back to wider ones; the list says what that cuts.
    // Windows has Tahoma itself: there its absence is a fault of the system under test.
    const bool has_tahoma = QFontInfo(QFont(QStringLiteral("Tahoma"))).family() == QStringLiteral("Tahoma");
    if (!has_tahoma && QGuiApplication::platformName() != QStringLiteral("windows"))
        GTEST_SKIP() << "no Tahoma on this system (fonts-wine); cut with the fallbacks:\n" << listed(misfits);
    EXPECT_TRUE(has_tahoma) << "Windows without Tahoma";
    EXPECT_TRUE(misfits.empty()) << listed(misfits);
}

} // namespace
} // namespace ovex::test
