#include "tests/e2e/program_on_com7.h"

#include "app/Qcustomplot.h"
#include "app/Trend_win.h"
#include "signals/Signal_csv.h"
#include "signals/TconfEdit.h"
#include "support/csv_reader.h"
#include "support/file_size_limit.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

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

// A recording as a spreadsheet reads it with the given separator: the header, then the rows.
struct Recording {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    std::string cell(std::size_t row, const std::string& name) const {
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (header[k] == name)
                return k < rows.at(row).size() ? rows[row][k] : "(short row)";
        }
        ADD_FAILURE() << "no column " << name;
        return {};
    }
};

Recording read_recording(const std::string& text, char separator) {
    EXPECT_TRUE(text.starts_with(csv_signature));
    auto records = read_csv(text.substr(std::min(text.size(), csv_signature.size())), separator);
    if (records.empty())
        return {};
    Recording file{records.front(), {}};
    file.rows.assign(records.begin() + 1, records.end());
    for (const auto& row : file.rows)
        EXPECT_EQ(row.size(), file.header.size()) << "a cell under every heading";
    return file;
}

// The main window serving its own signals against the simulated controller, boxes recorded.
class Trend_on_sim : public Program_on_com7 {
protected:
    void start_connected(const std::string& settings_text = "[com]\ncom=COM7\n") {
        start_shown(trace, settings_text);
        ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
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

TEST_F(Trend_on_sim, recording_writes_a_header_and_one_row_per_reply_as_a_german_spreadsheet_reads_it) {
    start_connected();
    EXPECT_TRUE(form().ToolBar1->actions().contains(&record()));
    EXPECT_TRUE(record().isCheckable());
    EXPECT_FALSE(record().icon().isNull());
    chosen_file = QString::fromStdString((dir / "session.csv").string());
    record().trigger();
    ASSERT_TRUE(record().isChecked());
    EXPECT_TRUE(form().record_note->isVisible());
    EXPECT_EQ(form().record_note->text(), "Recording to session.csv");
    EXPECT_FALSE(form().RecordDialog->directory().absolutePath().contains("/.")) << "never a hidden folder";

    const std::size_t first_reply = trace.replies.size();
    replies(4);
    const std::size_t taken = trace.replies.size() - first_reply;
    record().trigger();
    EXPECT_FALSE(record().isChecked());
    EXPECT_FALSE(form().record_note->isVisible());
    EXPECT_TRUE(box.shown.empty());

    const std::string text = read_file(dir / "session.csv");
    EXPECT_EQ(csv_lines(text.substr(csv_signature.size())).at(0) + "\r\n", csv_header(true, csv_semicolons))
        << "German, as the language box is checked: semicolons and decimal commas";
    const Recording file = read_recording(text, ';');
    ASSERT_EQ(file.rows.size(), taken);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        EXPECT_TRUE(stamp.match(QString::fromStdString(file.rows[i][0])).hasMatch()) << file.rows[i][0];
        // What the simulated controller reports steadily, once it has answered both blocks.
        if (i < 1)
            continue;
        EXPECT_EQ(number_in(file.cell(i, "HK 1 TEMPERATUR (SOLLWERT) [°C]"), ','), 45.0);
        EXPECT_EQ(number_in(file.cell(i, "PROGRAM HK 1"), ','), 1.0) << "a program, not degrees";
        EXPECT_EQ(number_in(file.cell(i, "RAUMTHERMOSTAT HK 1 [0/1]"), ','), 1.0);
        EXPECT_EQ(file.cell(i, "RAUMTHERMOSTAT HK 1 (Zustand)"), "ok");
        EXPECT_EQ(file.cell(i, "FROST TEMPERATUR [°C]"), "");
        EXPECT_EQ(file.cell(i, "FROST TEMPERATUR (Zustand)"), "Fehler");
        EXPECT_EQ(file.cell(i, "RAUMTEMPETATUR HK 2 (Zustand)"), "nicht vorhanden");
    }
}

TEST_F(Trend_on_sim, the_settings_can_name_the_english_style_and_a_forced_relay_is_recorded_as_forced) {
    start_connected("[com]\ncom=COM7\n[record]\nseparator=,\n");
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    ASSERT_FALSE(form().german());
    replies(2);
    TconfEdit& relay = *form().signal_display.row(40);
    QTest::mouseClick(relay.force_box, Qt::LeftButton);
    ASSERT_TRUE(relay.force_box->isChecked());
    chosen_file = QString::fromStdString((dir / "english.csv").string());
    record().trigger();
    replies(4);
    record().trigger();
    const Recording file = read_recording(read_file(dir / "english.csv"), ',');
    ASSERT_GE(file.rows.size(), 3u);
    EXPECT_EQ(file.header[0], "Čas") << "Czech names, Czech words";
    const std::size_t last = file.rows.size() - 1;
    EXPECT_EQ(number_in(file.cell(last, "TEPLOTA VODY ZÓNA 1 POZ [°C]"), '.'), 45.0);
    EXPECT_TRUE(number_in(file.cell(last, "RELÉ SEPNUTÍ KOTLE 1 [0/1]"), '.'));
    EXPECT_EQ(file.cell(last, "RELÉ SEPNUTÍ KOTLE 1 (stav)"), "vynucen");
    EXPECT_EQ(file.cell(last, "RELÉ SEPNUTÍ KOTLE 2 (stav)"), "ok");
}

TEST_F(Trend_on_sim, a_second_recording_goes_to_a_new_file_in_the_language_of_the_moment) {
    start_connected();
    chosen_file = QString::fromStdString((dir / "one.csv").string());
    record().trigger();
    replies(2);
    record().trigger();
    const std::string first = read_file(dir / "one.csv");
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    ASSERT_FALSE(form().german());
    chosen_file = QString::fromStdString((dir / "two.csv").string());
    record().trigger();
    replies(2);
    record().trigger();
    EXPECT_EQ(read_file(dir / "one.csv"), first);
    const std::vector<std::string> lines = csv_lines(read_file(dir / "two.csv").substr(csv_signature.size()));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\r\n", csv_header(false, csv_semicolons));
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
    ASSERT_NE(trend().graph(5), nullptr);
    EXPECT_EQ(trend().graph(5)->name(), "KESSEL VL TEMPERATUR");
    right_click_name(40, "Show in trend");

    replies(4);
    trend().redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    const QCPGraphDataContainer& drawn = *trend().graph(5)->data();
    ASSERT_FALSE(drawn.isEmpty());
    const QCPGraphData newest = *(drawn.constEnd() - 1);
    EXPECT_DOUBLE_EQ(newest.value, form().signal_display.received()[5].value() / 10.0);
    EXPECT_EQ(static_cast<std::size_t>(drawn.size()), form().trend_store.points(5).size());
    EXPECT_FALSE(trend().graph(40)->data()->isEmpty());
    EXPECT_TRUE(trend().read_out(newest.key * 1000).contains("KESSEL VL TEMPERATUR: "));

    EXPECT_EQ(right_click_name(5, "Remove from trend"), "Remove from trend");
    EXPECT_FALSE(form().trend_store.chosen(5));
    EXPECT_EQ(trend().graph(5), nullptr);
    EXPECT_EQ(right_click_name(28, "Show in trend"), QString()) << "a signal of kind 0 has no trend entry";
}

TEST_F(Trend_on_sim, the_chosen_signals_and_the_windows_place_survive_a_restart) {
    start_connected();
    right_click_name(61, "Show in trend");
    right_click_name(3, "Show in trend");
    trend().setGeometry(150, 160, 700, 400);
    const QSize size = trend().size();
    const QPoint at = trend().pos();
    end_program();
    const std::string settings = settings_file();
    EXPECT_NE(settings.find("[trend_win]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("signals=3,61"), std::string::npos) << settings;

    start("");
    EXPECT_EQ(form().trend_store.chosen_signals(), (std::vector<int>{3, 61}));
    ASSERT_NE(trend().graph(61), nullptr);
    form().Trend1->trigger();
    EXPECT_TRUE(trend().isVisible());
    EXPECT_EQ(trend().size(), size);
    EXPECT_EQ(trend().pos(), at);
}

TEST_F(Trend_on_sim,
       a_click_pauses_the_plot_the_wheel_zooms_and_save_image_writes_a_png_named_with_the_port) {
    start_connected();
    right_click_name(5, "Show in trend");
    replies(2);
    QCustomPlot* plot = trend().plot();
    plot->replot();
    const QPoint middle = plot->axisRect()->rect().center();
    QTest::mouseClick(plot, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(trend().paused());
    const QCPRange shown = trend().time_axis()->range();
    trend().redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch() + 60'000));
    EXPECT_EQ(trend().time_axis()->range(), shown) << "paused: the view stays";
    QTest::mouseClick(plot, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(trend().paused());

    // A few seconds of samples show as the shortest span: the wheel widens it.
    const double span = trend().span_ms();
    QWheelEvent wheel(QPointF(middle), plot->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    EXPECT_GT(trend().span_ms(), span);
    EXPECT_TRUE(trend().paused());

    QString proposed;
    const QString png = QString::fromStdString((dir / "trend.png").string());
    trend().set_file_runner([&](QWidget&, const QString& file) {
        proposed = file;
        return std::optional<QString>(png);
    });
    trend().save_button()->click();
    EXPECT_TRUE(QFileInfo(proposed).fileName().endsWith("-COM7.png")) << qPrintable(proposed);
    EXPECT_TRUE(QImage(png).width() > 0);
    EXPECT_TRUE(read_file(dir / "trend.png").starts_with("\x89PNG"));
    EXPECT_TRUE(QImage(png).text("Description").endsWith("COM7"));
    trend().set_file_runner([&](QWidget&, const QString&) {
        return std::optional<QString>(QString::fromStdString((dir / "none" / "x.png").string()));
    });
    trend().save_button()->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File write error occurred!");
}

} // namespace
} // namespace ovex::test
