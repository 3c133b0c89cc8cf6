/*
 * Checks what becomes of received signal values: rows in a CSV recording and curves in the trend
 * window, both driven through the real main window against the simulated controller. A test first
 * calls start_connected(), then sets chosen_file or answers a menu, and lets replies() tick the
 * simulation until enough signal replies have arrived. The reply trace says how many rows to
 * expect, while the recorded boxes show what the user was told. Files are read back after a
 * recording has stopped. One test ends the program and starts it again to see which trend settings
 * return.
 */
#include "tests/e2e/program_on_com7.h"

#include "app/Trend_win.h"
#include "signals/Signal_csv.h"
#include "signals/TconfEdit.h"
#include "support/file_size_limit.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ovex::test {
namespace {

// Splits at CR LF and drops whatever follows the last one, so "a\r\nb\r\nc" gives "a" and "b". A
// row without its line end is therefore not counted.
std::vector<std::string> csv_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Fields of an unquoted line.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // Without a further comma, npos - start is a huge count that substr cuts to the end of the
        // line. "45.0,,1" gives three fields with an empty one in the middle, and an empty line
        // gives one empty field.
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// The main window serving its own signals against the simulated controller, boxes recorded.
class Trend_on_sim : public Program_on_com7 {
protected:
    // Binding the box after connecting sends the messages that go through globals->box to the
    // recorder, where the tests count them.
    void start_connected() {
        connect_shown(trace);
        globals->box.bind(&box);
    }

    // The toolbar's checkable action: one trigger() starts a recording and the next one stops it,
    // and isChecked() tells which state holds.
    QAction& record() { return *form().RecordSignals1; }
    // Looked up anew on each call, so it also finds the window created after a restart.
    Trend_win& trend() {
        auto* window = dynamic_cast<Trend_win*>(windows->trend_win.get());
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // A right click on a signal's name, the menu answered with the entry named `entry` (or none).
    QString right_click_name(int signal, const QString& entry) {
        // Stays empty when no menu is opened or the menu has no entries, which is how a test sees
        // that a signal offers nothing.
        QString offered;
        // Answers in place of the user. Returning nullptr closes the menu without a choice, so a
        // caller can look at the first entry and change nothing.
        form().set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
            const QList<QAction*> entries = menu.actions();
            offered = entries.isEmpty() ? QString() : entries.first()->text();
            for (QAction* action : entries) {
                if (action->text() == entry)
                    return action;
            }
            return nullptr;
        });
        QLabel* name = form().signal_display.row(signal)->name_label;
        // The event carries the same point twice, relative to the label and on the screen.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), name->mapToGlobal(QPoint(3, 3)));
        // sendEvent() returns after the event has been handled, so the runner has filled `offered`
        // by the next line.
        QApplication::sendEvent(name, &click);
        return offered;
    }

    // Ticks until n more signal replies have come.
    void replies(std::size_t n) {
        // Counted from the replies already traced, so earlier ones do not satisfy the wait. The
        // limit is 60 ticks per reply: replies(4) gives up after 240.
        const std::size_t wanted = trace.replies.size() + n;
        ASSERT_TRUE(tick_until([&] { return trace.replies.size() >= wanted; }, 60 * static_cast<int>(n)));
    }

    // `ticks` belongs to the base class, which is constructed before this member.
    Tick_trace trace{ticks};
};

TEST_F(Trend_on_sim, recording_writes_a_header_and_one_row_per_reply_with_the_controllers_values) {
    start_connected();
    EXPECT_TRUE(form().ToolBar1->actions().contains(&record()));
    EXPECT_TRUE(record().isCheckable());
    EXPECT_FALSE(record().icon().isNull());
    chosen_file = QString::fromStdString((dir / "session.csv").string());
    record().trigger();
    ASSERT_TRUE(record().isChecked());
    EXPECT_TRUE(form().record_note->isVisible());
    EXPECT_EQ(form().record_note->text(), "Recording to session.csv");

    // Read with no tick since recording began, so `taken` covers the same replies as the file. It
    // is counted afresh after the wait because more than the four asked for may have come.
    const std::size_t first_reply = trace.replies.size();
    replies(4);
    const std::size_t taken = trace.replies.size() - first_reply;
    record().trigger();
    EXPECT_FALSE(record().isChecked());
    EXPECT_FALSE(form().record_note->isVisible());
    EXPECT_TRUE(box.shown.empty());

    const std::string text = read_file(dir / "session.csv");
    ASSERT_TRUE(text.starts_with(csv_signature));
    // The signature is cut off first, or it would stick to the first header field and the
    // comparison below would fail.
    const std::vector<std::string> lines = csv_lines(text.substr(csv_signature.size()));
    ASSERT_EQ(lines.size(), 1 + taken);
    // csv_lines() removed the line end that csv_header() includes, so it is put back for the
    // comparison.
    EXPECT_EQ(lines[0] + "\r\n", csv_header(true)) << "German, as the language box is checked";
    const std::vector<std::string> header = csv_fields(lines[0]);
    // A local date and time with exactly three digits of milliseconds, the time part looking like
    // T08:05:09.123.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = csv_fields(lines[i]);
        ASSERT_EQ(row.size(), header.size()) << i;
        EXPECT_TRUE(stamp.match(QString::fromStdString(row[0])).hasMatch()) << row[0];
        // Finds a cell by its column title, so the checks do not depend on column order. A missing
        // title is reported as a failure of its own, since the empty string returned would pass
        // where an empty cell is expected.
        const auto cell = [&](const std::string& name) {
            for (std::size_t k = 0; k < header.size(); ++k) {
                if (header[k] == name)
                    return row[k];
            }
            ADD_FAILURE() << name;
            return std::string();
        };
        // What the simulated controller reports steadily, once it has answered both blocks.
        if (i < 2)
            continue;
        EXPECT_EQ(cell("HK 1 TEMPERATUR (SOLLWERT) [°C]"), "45.0");
        EXPECT_EQ(cell("RAUMTHERMOSTAT HK 1 [0/1]"), "1");
        // A signal in error leaves its value cell empty, and the word stands in its "(Zustand)"
        // column.
        EXPECT_EQ(cell("FROST TEMPERATUR [°C]"), "");
        EXPECT_EQ(cell("FROST TEMPERATUR (Zustand)"), "error");
        EXPECT_EQ(cell("RAUMTEMPETATUR HK 2 (Zustand)"), "not present");
    }
}

TEST_F(Trend_on_sim, a_second_recording_goes_to_a_new_file_in_the_language_of_the_moment) {
    start_connected();
    chosen_file = QString::fromStdString((dir / "one.csv").string());
    record().trigger();
    replies(2);
    record().trigger();
    // Kept for a comparison after the second recording, which shows that the finished file was
    // neither appended to nor rewritten.
    const std::string first = read_file(dir / "one.csv");
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    ASSERT_FALSE(form().german());
    chosen_file = QString::fromStdString((dir / "two.csv").string());
    record().trigger();
    replies(2);
    record().trigger();
    EXPECT_EQ(read_file(dir / "one.csv"), first);
    const std::vector<std::string> lines = csv_lines(read_file(dir / "two.csv").substr(csv_signature.size()));
    // The header and at least the two replies waited for.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\r\n", csv_header(false));
}

TEST_F(Trend_on_sim, a_cancelled_dialog_records_nothing_and_a_file_that_cannot_be_made_says_so) {
    start_connected();
    // An empty optional stands for a dialog closed without a file.
    form().set_dialog_runner([](QFileDialog&) { return std::optional<QString>(); });
    record().trigger();
    EXPECT_FALSE(record().isChecked());
    EXPECT_TRUE(box.shown.empty());

    form().set_dialog_runner([this](QFileDialog&) { return std::optional<QString>(chosen_file); });
    // The folder in the path does not exist, so the file cannot be created.
    chosen_file = QString::fromStdString((dir / "no such folder" / "x.csv").string());
    record().trigger();
    EXPECT_FALSE(record().isChecked());
    EXPECT_FALSE(form().record_note->isVisible());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].kind, Message_kind::error);
}

TEST_F(Trend_on_sim, a_write_that_fails_while_recording_stops_it_with_one_box) {
    start_connected();
    chosen_file = QString::fromStdString((dir / "full.csv").string());
    record().trigger();
    ASSERT_TRUE(record().isChecked());
    {
        // Allows 600 bytes beyond the file's present size, so that a write fails some time after
        // recording has begun. The limit ends with this block, before the results are checked.
        const File_size_limit limit(read_file(dir / "full.csv").size() + 600);
        // Rows reach the file once a second of the PC's clock; keep the exchange going until one fails.
        ASSERT_TRUE(tick_until([&] { return !record().isChecked(); }, 3000));
        // Replies go on while the limit still holds; a recording that kept trying would add a
        // second box here.
        run_ticks(200);
    }
    EXPECT_FALSE(form().record_note->isVisible());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Recording stopped: cannot write " + (dir / "full.csv").string() + "!");
}

TEST_F(Trend_on_sim, a_rows_name_menu_adds_and_removes_a_curve_that_follows_the_received_values) {
    start_connected();
    EXPECT_EQ(right_click_name(5, QString()), "Show in trend");
    EXPECT_FALSE(form().trend_store.chosen(5));
    EXPECT_EQ(right_click_name(5, "Show in trend"), "Show in trend");
    ASSERT_TRUE(form().trend_store.chosen(5));
    EXPECT_TRUE(trend().isVisible());
    ASSERT_NE(trend().series(5), nullptr);
    EXPECT_EQ(trend().series(5)->name(), "KESSEL VL TEMPERATUR");
    right_click_name(40, "Show in trend");

    replies(4);
    // Draws for the present moment explicitly, so that the curve includes the latest points
    // without waiting for the window's own refresh.
    trend().redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    const QList<QPointF> drawn = trend().series(5)->points();
    ASSERT_FALSE(drawn.isEmpty());
    // The received value is in tenths: 453 is drawn at 45.3.
    EXPECT_DOUBLE_EQ(drawn.last().y(), form().signal_display.received()[5].value() / 10.0);
    EXPECT_EQ(static_cast<std::size_t>(drawn.size()), form().trend_store.points(5).size());
    EXPECT_FALSE(trend().series(40)->points().isEmpty());
    EXPECT_TRUE(trend().read_out(drawn.last().x()).contains("KESSEL VL TEMPERATUR: "));

    EXPECT_EQ(right_click_name(5, "Remove from trend"), "Remove from trend");
    EXPECT_FALSE(form().trend_store.chosen(5));
    EXPECT_EQ(trend().series(5), nullptr);
    EXPECT_EQ(right_click_name(28, "Show in trend"), QString()) << "a signal of kind 0 has no trend entry";
}

TEST_F(Trend_on_sim, the_chosen_signals_and_the_windows_place_survive_a_restart) {
    start_connected();
    // Chosen as 61 and then 3, yet expected in ascending order both in the settings and after the
    // restart.
    right_click_name(61, "Show in trend");
    right_click_name(3, "Show in trend");
    trend().setGeometry(150, 160, 700, 400);
    // Read back from the window instead of reusing the numbers above, as the window system may
    // adjust a requested geometry.
    const QSize size = trend().size();
    const QPoint at = trend().pos();
    // The program is ended before the settings file is read and before a new start reads it in
    // turn.
    end_program();
    const std::string settings = settings_file();
    EXPECT_NE(settings.find("[trend_win]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("signals=3,61"), std::string::npos) << settings;

    start("");
    EXPECT_EQ(form().trend_store.chosen_signals(), (std::vector<int>{3, 61}));
    ASSERT_NE(trend().series(61), nullptr);
    form().Trend1->trigger();
    EXPECT_TRUE(trend().isVisible());
    EXPECT_EQ(trend().size(), size);
    EXPECT_EQ(trend().pos(), at);
}

TEST_F(Trend_on_sim, a_click_pauses_the_plot_the_wheel_zooms_and_save_image_writes_a_png) {
    start_connected();
    right_click_name(5, "Show in trend");
    replies(2);
    QChartView* plot = trend().plot();
    // A chart view is a scroll area, so mouse and wheel events have to go to its viewport.
    QTest::mouseClick(plot->viewport(), Qt::LeftButton, {}, plot->rect().center());
    EXPECT_TRUE(trend().paused());
    const QDateTime right = trend().time_axis()->max();
    // A redraw for a time one minute ahead would move the right edge of a running plot.
    trend().redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch() + 60'000));
    EXPECT_EQ(trend().time_axis()->max(), right) << "paused: the view stays";
    QTest::mouseClick(plot->viewport(), Qt::LeftButton, {}, plot->rect().center());
    EXPECT_FALSE(trend().paused());

    const double span = trend().span_ms();
    // An angle delta of 240 is two notches of 120 each, and turning away from the user must
    // shorten the time span.
    QWheelEvent wheel(QPointF(50, 50), plot->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot->viewport(), &wheel);
    EXPECT_LT(trend().span_ms(), span);

    const QString png = QString::fromStdString((dir / "trend.png").string());
    trend().set_file_runner([&](QWidget&) { return std::optional<QString>(png); });
    trend().save_button()->click();
    // A QImage that could not be loaded has width 0.
    EXPECT_TRUE(QImage(png).width() > 0);
    EXPECT_TRUE(read_file(dir / "trend.png").starts_with("\x89PNG"));
    trend().set_file_runner([&](QWidget&) {
        return std::optional<QString>(QString::fromStdString((dir / "none" / "x.png").string()));
    });
    trend().save_button()->click();
    // One box in total also shows that the successful save before it reported nothing.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File write error occurred!");
}

} // namespace
} // namespace ovex::test
