/*
 * Drives the trend window with simulated samples, mouse and wheel events, and checks what it
 * shows, stores in its settings file and saves as a picture. A test usually opens the window,
 * chooses signals, feeds the store, shows the window and then redraws it at a time it names, so
 * the result does not hang on a running timer. The store and the window's redraw take
 * milliseconds, while the plot's time axis counts seconds, hence the factors of 1000 throughout.
 * Closing returns the text of the settings file, which a later opening can be given to play the
 * next start of the program. The last test needs no window: it compares two plots' legends as
 * pictures.
 */
#include "app/Ini_file.h"
#include "app/Qcustomplot.h"
#include "app/Trend_legend.h"
#include "app/Trend_win.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace ovex::test {
namespace {

// Long names in both languages, as a technician chooses them: boiler, buffers, zones, relays and servos.
const std::vector<int> twelve{5, 6, 7, 8, 9, 59, 60, 43, 45, 47, 61, 35};

// The trend window over its own store and settings file, as the program builds it.
class Trend_window : public testing::Test {
protected:
    // Writes the settings file anew on each call, so a test that opens twice starts from the text
    // it passes, not from what the previous window left, unless it hands that text back in.
    void open(const std::string& settings_text = "[com]\ncom=COM7\n") {
        write_file(settings_path, settings_text);
        settings = std::make_unique<Tini_file>(settings_path.string());
        window = std::make_unique<Trend_win>(store, *settings, box);
        // The port is looked up through the fixture at each call, so a test may change it while
        // the window is open.
        window->set_port_source([this] { return port; });
    }

    // The window ends, then the settings store, which writes the file.
    std::string close() {
        window.reset();
        settings.reset();
        return read_file(settings_path);
    }

    // The replot after exposure lays out the axis rectangle, which the pixel positions used by the
    // tests are taken from. A failed ASSERT here leaves this helper but not the test that called
    // it.
    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->plot()->replot();
    }

    // Adds to the signals already chosen and tells the window once, after the last one; nothing
    // chosen earlier is taken away.
    void choose(const std::vector<int>& signals) {
        for (const int signal : signals)
            store.choose(signal, true);
        window->chosen_changed();
    }

    // Two samples a second of every chosen signal over the last `seconds` before now, rising slowly.
    void take_samples(double seconds) {
        T_signaly set;
        for (int signal = 0; signal < signal_count; ++signal)
            set[signal].set_state(state_ok);
        // Both ends are included: 60 seconds give 121 samples, the last exactly at now_ms, since
        // whole and half seconds in milliseconds are exact in a double.
        for (double at = now_ms - seconds * 1000; at <= now_ms; at += 500) {
            // The same value goes to all signals: 400 to 499, one up per second and back to 400
            // every 100 seconds. An on/off signal gets these numbers too.
            for (int signal = 0; signal < signal_count; ++signal)
                set[signal].set_value(static_cast<std::int16_t>(400 + std::fmod(at / 1000, 100)));
            store.take(at, set);
        }
    }

    // Redraws as at now and lays the plot out, so that pixels and times match.
    void redraw_at(double ms) {
        window->redraw(ms);
        window->plot()->replot();
    }

    QCPRange shown() const { return window->time_axis()->range(); }
    QRect area() const { return window->plot()->axisRect()->rect(); }
    double ms_at_pixel(double x) const { return window->time_axis()->pixelToCoord(x) * 1000; }

    // One wheel notch is 120 units in Qt, and positive steps zoom in. All steps travel in a single
    // event, so 30 steps arrive as one delta of 3600. The replot brings the axis and its pixel
    // conversion up to date before the test reads them.
    void wheel(QPointF at, int steps) {
        QWheelEvent event(at, window->plot()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->plot(), &event);
        window->plot()->replot();
    }

    void click(QPoint at) { QTest::mouseClick(window->plot(), Qt::LeftButton, {}, at); }

    // What the system sends for a double click: press, release, double click, release.
    void double_click(QPoint at) {
        // The held buttons are those after the event, as Qt defines them: the left one for a press
        // or double click, none for a release. sendEvent delivers at once, so the whole sequence
        // is handled on return.
        const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, at, window->plot()->mapToGlobal(at), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(window->plot(), &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    // Members are destroyed from the last to the first: the window before the settings, box and
    // store it was given, and the folder after the settings that write into it. A test that ends
    // without close() relies on this order.
    Temp_dir dir;
    const std::filesystem::path settings_path = dir / "OVEX.INI";
    // Read once per test, so that samples, redraws and expected axis ends all count from the same
    // instant, however long the test runs.
    const double now_ms = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    Trend_store store;
    Recording_message_box box;
    std::string port = "COM7";
    std::unique_ptr<Tini_file> settings;
    std::unique_ptr<Trend_win> window;
};

TEST_F(Trend_window, AFirstRunAddsNothingToTheSettingsAndTheUsersChoicesAreKept) {
    open();
    show();
    window->hide();
    std::string file = close();
    EXPECT_EQ(file.find("trend_win"), std::string::npos) << file;

    open();
    // Chosen in falling order on purpose: the file is expected to list them rising, as 3,61.
    choose({61, 3});
    show();
    window->setGeometry(150, 160, 700, 400);
    // pos() includes a window frame where there is one, while setGeometry places the inside, so
    // the position is read back rather than assumed to be 150, 160.
    const QPoint placed = window->pos();
    window->hide();
    file = close();
    EXPECT_NE(file.find("signals=3,61"), std::string::npos) << file;
    EXPECT_NE(file.find("Width=700"), std::string::npos) << file;

    open(file);
    EXPECT_EQ(store.chosen_signals(), (std::vector<int>{3, 61}));
    ASSERT_NE(window->graph(61), nullptr);
    EXPECT_EQ(window->pos(), placed);
    EXPECT_EQ(window->size(), QSize(700, 400));
}

// A stored place the window cannot be taken hold of at (numbers at the ends of 32 bits once overflowed
// inside Qt's rectangle at start) is not used: the placer places the window, as on a first run.
TEST_F(Trend_window, AStoredPlaceOffEveryScreenIsLeftToThePlacer) {
    // In turn: a left edge at the 32-bit maximum, where adding a width overflows; a top edge and
    // size at that maximum; both edges at the minimum; and plain numbers that overflow nothing but
    // lie off the screens.
    const char* const unusable[] = {
        "[trend_win]\nLeft=2147483647\nTop=120\n",
        "[trend_win]\nLeft=120\nTop=2147483647\nWidth=2147483647\nHeight=2147483647\n",
        "[trend_win]\nLeft=-2147483648\nTop=-2147483648\n",
        "[trend_win]\nLeft=9000\nTop=9000\n",
    };
    for (const char* settings : unusable) {
        SCOPED_TRACE(settings);
        open(settings);
        // Starts as an invalid size, so the comparison below also fails if the placer is never
        // asked.
        QSize asked_least;
        window->set_placer([&](QWidget& placed, QSize least) {
            asked_least = least;
            placed.setGeometry(40, 50, 600, 300);
        });
        window->show_trend();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // No smaller than the window's controls take, which the window keeps to once shown.
        EXPECT_EQ(
            asked_least,
            QSize(Trend_win::least_width, Trend_win::least_height).expandedTo(window->minimumSizeHint()));
        EXPECT_EQ(window->geometry(), QRect(40, 50, 600, 300));
        window->hide();
        // Ends the window within the round, while asked_least, which its placer refers to, still
        // exists.
        close();
    }

    open("[trend_win]\nLeft=150\nTop=160\nWidth=700\nHeight=400\n");
    bool placer_asked = false;
    // This placer moves nothing; it only notes that it was asked, which a usable stored place must
    // not cause.
    window->set_placer([&](QWidget&, QSize) { placer_asked = true; });
    window->show_trend();
    EXPECT_FALSE(placer_asked) << "a usable stored place is kept";
    EXPECT_EQ(window->pos(), QPoint(150, 160));
    window->hide();
    EXPECT_EQ(close().find("Width=600"), std::string::npos);
}

TEST_F(Trend_window, TheReadOutOfManyCurvesNeverResizesTheWindow) {
    open();
    choose(twelve);
    take_samples(120);
    show();
    redraw_at(now_ms);
    const QSize size = window->size();
    ASSERT_EQ(size, QSize(900, 520));
    // Sweeps the pointer across the plot in steps of 40 pixels, so the read-out changes its text
    // many times. Handling the pending events after each move lets a layout change take effect,
    // which is where a growing label would widen the window.
    for (int x = area().left() + 1; x < area().right(); x += 40) {
        QTest::mouseMove(window->plot(), QPoint(x, area().center().y()));
        QApplication::processEvents();
    }
    const QString text = window->read_out_label()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("KESSEL VL TEMPERATUR: "))) << qPrintable(text);
    // Without a text wider than the window, an unchanged size would prove nothing.
    EXPECT_GT(window->read_out_label()->fontMetrics().horizontalAdvance(text), 900)
        << "wider than the window";
    EXPECT_EQ(window->read_out_label()->toolTip(), text) << "the whole read-out";
    EXPECT_EQ(window->size(), size);
    EXPECT_LE(window->minimumSizeHint().width(), size.width());
    window->hide();
    EXPECT_EQ(close().find("Width="), std::string::npos) << "nothing the user did";
}

TEST_F(Trend_window, PausingKeepsTheViewAndAClickFollowsAgain) {
    open();
    choose({5, 61});
    take_samples(60); // a minute of samples: the view spans just that
    show();
    redraw_at(now_ms);
    const QCPRange following = shown();
    EXPECT_NEAR(following.size(), 60, 1);
    EXPECT_NEAR(following.upper * 1000, now_ms, 1);

    // A click toggles: the first one pauses, the second below follows again.
    click(area().center());
    ASSERT_TRUE(window->paused());
    EXPECT_EQ(shown(), following) << "the same span, the same place";
    // The redraw is told that a minute has passed. The paused range must stay exactly equal; once
    // following, the same call moves the right edge to that later time.
    redraw_at(now_ms + 60'000);
    EXPECT_EQ(shown(), following);

    click(area().center());
    EXPECT_FALSE(window->paused());
    redraw_at(now_ms + 60'000);
    EXPECT_NEAR(shown().upper * 1000, now_ms + 60'000, 1);
}

TEST_F(Trend_window, TheWheelZoomsAroundThePointerAndTheCurvesStay) {
    open();
    choose({5});
    take_samples(3600);
    show();
    redraw_at(now_ms);
    EXPECT_NEAR(window->span_ms(), Trend_win::default_span_ms, 1);
    // A quarter of the way across, not the middle, so that a zoom around the centre of the view
    // would shift the time under the pointer and fail.
    const QPointF pointer(area().left() + area().width() * 0.25, area().center().y());
    const double under_pointer = ms_at_pixel(pointer.x());
    for (int step = 1; step <= 5; ++step) {
        const double span = window->span_ms();
        wheel(pointer, 1);
        EXPECT_LT(window->span_ms(), span) << step;
        // The tolerance is the time one pixel covers before the step: with a span of 600 000 ms on
        // a plot 800 pixels wide it would be 750 ms.
        EXPECT_NEAR(ms_at_pixel(pointer.x()), under_pointer, span / area().width()) << step;
        bool in_view = false;
        // Asks for the curve's values within the shown times; in_view turns false when no sample
        // lies there.
        window->graph(5)->getValueRange(in_view, QCP::sdBoth, shown());
        EXPECT_TRUE(in_view) << "the curve is still there after " << step << " steps";
    }
    EXPECT_TRUE(window->paused()) << "the newest samples no longer push the view";
    // Far more steps than needed either way, to reach both limits: the shortest span going in and
    // the whole time the store keeps going out.
    wheel(pointer, 30);
    EXPECT_NEAR(window->span_ms(), Trend_win::shortest_span_ms, 1);
    wheel(pointer, -80);
    EXPECT_NEAR(window->span_ms(), Trend_store::kept_ms, 1);
}

TEST_F(Trend_window, DraggingPansAndADoubleClickFollowsAtTheSpanShown) {
    open();
    choose({5});
    take_samples(3600);
    show();
    redraw_at(now_ms);
    const QCPRange before = shown();
    const QPoint from = area().center();
    // Dragging right pulls earlier times into view, so the right edge must fall by a quarter of
    // the span. The whole-number division loses less than a pixel, which the tolerance below
    // covers.
    const QPoint to = from + QPoint(area().width() / 4, 0);
    QTest::mousePress(window->plot(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window->plot(), to);
    QTest::mouseRelease(window->plot(), Qt::LeftButton, {}, to);
    window->plot()->replot();
    EXPECT_TRUE(window->paused());
    EXPECT_NEAR(shown().upper, before.upper - before.size() / 4, before.size() / area().width());
    EXPECT_NEAR(shown().size(), before.size(), 1e-6);

    // Changes the span first, so that the check after the double click can tell keeping the zoomed
    // span from returning to the earlier one.
    wheel(from, 2);
    const double zoomed = window->span_ms();
    double_click(from);
    EXPECT_FALSE(window->paused()) << "the release after the double click toggles nothing";
    redraw_at(now_ms + 1000);
    EXPECT_NEAR(shown().upper * 1000, now_ms + 1000, 1);
    EXPECT_NEAR(window->span_ms(), zoomed, 1);
}

// CIE76 distance between two colours, in L*a*b* under D65.
double colour_distance(const QColor& a, const QColor& b) {
    const auto lab = [](const QColor& c) {
        const auto linear = [](double v) {
            // Undoes the sRGB curve, since the matrix below holds for linear light; dark values
            // take the straight part of the curve.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const double r = linear(c.redF());
        const double g = linear(c.greenF());
        const double bl = linear(c.blueF());
        // X and Z are divided by the white point, whose Y is 1. White therefore gives about 1 for
        // all three, and so a lightness of 100 with a* and b* near 0.
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // The straight part replaces the cube root near zero; both give about 0.207 where they
        // meet. Black yields 16/116 and so a lightness of 0, which puts it 100 away from white.
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a);
    const auto q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST_F(Trend_window, EveryCurveHasItsOwnColourThenADashPattern) {
    open();
    std::vector<int> fourteen = twelve;
    // Two more signals than there are colours, so the last ones must be told apart by their line
    // style.
    fourteen.insert(fourteen.end(), {0, 1});
    choose(fourteen);
    std::vector<QPen> pens;
    for (const int signal : store.chosen_signals())
        pens.push_back(window->graph(signal)->pen());
    ASSERT_EQ(pens.size(), 14u);
    // A look is the colour together with the line style; the set drops repeats, so its size counts
    // the looks that differ.
    std::set<std::pair<QRgb, int>> looks;
    for (const QPen& pen : pens)
        looks.insert({pen.color().rgb(), static_cast<int>(pen.style())});
    EXPECT_EQ(looks.size(), 14u) << "no two curves look alike";
    std::vector<QColor> solid;
    for (const QPen& pen : pens) {
        if (pen.style() == Qt::SolidLine)
            solid.push_back(pen.color());
    }
    ASSERT_EQ(solid.size(), static_cast<std::size_t>(Trend_win::colours));
    for (std::size_t i = 0; i < solid.size(); ++i) {
        // Distance from the white background, so that no curve is too pale to see; the inner loop
        // then compares each pair of solid colours once.
        EXPECT_GT(colour_distance(solid[i], Qt::white), 40) << qPrintable(solid[i].name());
        for (std::size_t k = i + 1; k < solid.size(); ++k)
            EXPECT_GT(colour_distance(solid[i], solid[k]), 25)
                << qPrintable(solid[i].name()) << " " << qPrintable(solid[k].name());
    }

    // A curve taken away frees its colour for the next; the others keep theirs.
    const QPen kept = window->graph(61)->pen();
    // Held as a copy, because the graph of signal 7 goes when the signal is taken away.
    const QPen freed = window->graph(7)->pen();
    store.choose(7, false);
    // The window is told before signal 3 is chosen, so the colour is already free when the new
    // curve needs one.
    window->chosen_changed();
    store.choose(3, true);
    window->chosen_changed();
    EXPECT_EQ(window->graph(61)->pen(), kept);
    EXPECT_EQ(window->graph(3)->pen(), freed);
}

// On the picture each of twelve curves, ten degrees apart, shows in its own colour at full strength, not
// only blended into the white around it.
TEST_F(Trend_window, EachCurveIsDrawnInItsOwnColour) {
    open();
    std::vector<int> temperatures;
    for (int signal = 0; signal < signal_count && temperatures.size() < Trend_win::colours; ++signal) {
        if (Trend_store::can_plot(signal) && Trend_store::axis_of(signal) == Trend_axis::temperature)
            temperatures.push_back(signal);
    }
    ASSERT_EQ(temperatures.size(), static_cast<std::size_t>(Trend_win::colours));
    choose(temperatures);
    T_signaly set;
    for (int signal = 0; signal < signal_count; ++signal)
        set[signal].set_state(state_ok);
    for (double at = now_ms - 120'000; at <= now_ms; at += 500) {
        // The curves lie 100 apart and rise by less than 40, so they never cross: the first stays
        // within 200 to 239, the second within 300 to 339.
        for (std::size_t k = 0; k < temperatures.size(); ++k)
            set[temperatures[k]].set_value(
                static_cast<std::int16_t>(200 + 100 * k + std::fmod(at / 1000, 40)));
        store.take(at, set);
    }
    show();
    redraw_at(now_ms);
    // Drawn at the widget's own size, so the plot area's coordinates hold in the picture too.
    const QImage picture = window->plot()->toPixmap().toImage();
    const QRect plotted = area();
    for (const int signal : temperatures) {
        const QColor colour = window->graph(signal)->pen().color();
        int pixels = 0;
        for (int y = plotted.top(); y <= plotted.bottom(); ++y) {
            // Within 8 counts as the curve's own colour, which leaves out edge pixels blended far
            // towards white. As solid colours keep more than 25 between them, one pixel cannot
            // count for two curves.
            for (int x = plotted.left(); x <= plotted.right(); ++x)
                pixels += colour_distance(picture.pixelColor(x, y), colour) < 8 ? 1 : 0;
        }
        EXPECT_GT(pixels, 20) << signal << " " << qPrintable(colour.name());
    }
}

TEST_F(Trend_window, SaveImageProposesANamedFileAndWritesTheSpanAndPortIntoThePicture) {
    open();
    choose({5, 61});
    take_samples(600);
    show();
    redraw_at(now_ms);
    // A fixed time makes the whole proposed name predictable, including the zero in 180509.
    const QDateTime at(QDate(2026, 12, 16), QTime(18, 5, 9));
    const QFileInfo proposed(window->proposed_image_file(at));
    EXPECT_EQ(proposed.fileName(), "ovex-trend-2026-12-16-180509-COM7.png");
    EXPECT_FALSE(proposed.absolutePath().contains(QStringLiteral("/."))) << "never a hidden folder";
    EXPECT_TRUE(QFileInfo(proposed.absolutePath()).isDir()) << qPrintable(proposed.absolutePath());
    // For an empty port, text with path parts, or COM100, the name simply ends after the time, and
    // the folder stays the same: the port text must not steer where the file goes.
    for (const char* none : {"", "../../COM7", "COM7/x", "COM100"}) {
        port = none;
        EXPECT_EQ(QFileInfo(window->proposed_image_file(at)).fileName(), "ovex-trend-2026-12-16-180509.png")
            << none;
        EXPECT_EQ(QFileInfo(window->proposed_image_file(at)).path(), proposed.path()) << none;
    }
    port = "COM7";

    const QDateTime from = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(shown().lower * 1000));
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(shown().upper * 1000));
    const QString caption = window->image_caption();
    EXPECT_TRUE(caption.startsWith(from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
        << qPrintable(caption);
    EXPECT_TRUE(caption.contains(to.toString(QStringLiteral("HH:mm:ss")))) << qPrintable(caption);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("COM7"))) << qPrintable(caption);

    QString offered;
    const QString png = QString::fromStdString((dir / "trend.png").string());
    // Stands in for the file dialog: it notes the name offered and answers with a path in the
    // test's folder.
    window->set_file_runner([&](QWidget&, const QString& file) {
        offered = file;
        return std::optional<QString>(png);
    });
    window->save_button()->click();
    // The button takes the current time, so only the pattern of the name can be checked here.
    EXPECT_TRUE(QFileInfo(offered).fileName().contains(
        QRegularExpression(QStringLiteral("^ovex-trend-\\d{4}-\\d\\d-\\d\\d-\\d{6}-COM7\\.png$"))))
        << qPrintable(offered);
    const QImage saved(png);
    ASSERT_FALSE(saved.isNull());
    // The caption is also stored as a text entry of the PNG, besides being drawn.
    EXPECT_EQ(saved.text(QStringLiteral("Description")), caption);
    EXPECT_EQ(saved.width(), window->plot()->width());
    EXPECT_GT(saved.height(), window->plot()->height()) << "the caption above the plot";
    int dark = 0;
    // Looks only at the rows the saved picture has above the plot, where the caption is drawn, and
    // counts pixels darker than middle grey.
    for (int y = 0; y < saved.height() - window->plot()->height(); ++y) {
        for (int x = 0; x < saved.width(); ++x)
            dark += qGray(saved.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 50) << "the caption is written";
    EXPECT_TRUE(box.shown.empty());

    // The folder "none" does not exist, so the save fails and must show exactly one box.
    window->set_file_runner([&](QWidget&, const QString&) {
        return std::optional<QString>(QString::fromStdString((dir / "none" / "x.png").string()));
    });
    window->save_button()->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File write error occurred!");
}

// Where a recording or a picture is proposed, by the folders the user has (the home folder set by the test).
TEST_F(Trend_window, PicturesGoToThePicturesFolderElseDocumentsElseHome) {
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(dir.path().string()));
    // On Linux, Qt looks for the user's folder settings under this path, or under .config in the
    // home folder when it is unset. Unsetting it keeps the real user's folders out of the test.
    qunsetenv("XDG_CONFIG_HOME");
    open();
    // Asks anew at each call, so a folder created between two calls is noticed while the same
    // window stays open.
    const auto folder = [&] {
        return QFileInfo(window->proposed_image_file(QDateTime::currentDateTime())).path();
    };
    const QString root = QString::fromStdString(dir.path().string());
    EXPECT_EQ(folder(), root);
    std::filesystem::create_directory(dir / "Documents");
    EXPECT_EQ(folder(), root + "/Documents");
    std::filesystem::create_directory(dir / "Pictures");
    EXPECT_EQ(folder(), root + "/Pictures");
    // The environment belongs to the whole process, so later tests would otherwise see this test's
    // folder as home. The checks above use EXPECT, which carries on after a failure and so still
    // gets here.
    qputenv("HOME", home);
    if (!config.isEmpty())
        qputenv("XDG_CONFIG_HOME", config);
}

TEST_F(Trend_window, NotTemperaturesGoOnTheOtherAxisAndReadWithoutDegrees) {
    open();
    choose({5, 80, 61});
    take_samples(10);
    show();
    EXPECT_EQ(window->value_axis(5), window->plot()->yAxis);
    EXPECT_EQ(window->value_axis(61), window->plot()->yAxis2);
    EXPECT_NE(window->value_axis(80), window->plot()->yAxis) << "a zone's program is not in degrees";
    EXPECT_TRUE(window->value_axis(80)->visible());
    const QString text = window->read_out(now_ms);
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("KESSEL VL TEMPERATUR: \\d+[.,]\\d \u00B0C"))))
        << qPrintable(text);
    // Three spaces part the entries. They come in rising signal order, not in the order chosen: 80
    // was chosen before 61 but ends the text, as the anchored pattern below demands.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("KESSEL 1B BRENNER EIN: [01]   "))))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("PROGRAM HK 1: \\d+[.,]\\d$"))))
        << qPrintable(text);
}

// A legend of entries that keep their names' layout looks as the plot's own legend, pixel for pixel, also
// after a curve is renamed (a language switch), the legend's font changes and a curve goes.
TEST(TrendLegend, KeptNamesDrawAsThePlotsOwnEntries) {
    // Four curves with the same names, pens and data, listed either by the plot's automatic
    // entries or by add_legend_entry, so that a difference between two pictures can only come from
    // the entries.
    struct Plot {
        explicit Plot(bool kept) {
            // Off for the kept entries, or each curve would be listed twice.
            plot.setAutoAddPlottableToLegend(!kept);
            plot.legend->setVisible(true);
            // An empty name and letters outside ASCII are included, as both affect how a name is
            // measured and laid out.
            const char* const names[] = {"KOTEL", "Z\u00D3NA 1 ST\u0158ED", "", "BOILER TUV"};
            for (const char* name : names) {
                QCPGraph* curve = plot.addGraph();
                curve->setName(QString::fromUtf8(name));
                // The colour depends on the number of curves so far, so the four differ within a
                // plot and match between the two.
                curve->setPen(QPen(QColor(0x1f77b4 + 0x203040 * static_cast<int>(curves.size()))));
                curve->setData({0, 1, 2}, {1, 3, 2});
                if (kept)
                    add_legend_entry(*plot.legend, *curve);
                curves.push_back(curve);
            }
        }
        // A fixed size, so both pictures have the same dimensions and can be compared whole.
        QImage picture() { return plot.toPixmap(500, 300).toImage(); }

        QCustomPlot plot;
        std::vector<QCPGraph*> curves;
    };
    Plot own(false);
    Plot kept(true);
    ASSERT_EQ(kept.plot.legend->itemCount(), 4);
    const auto same = [&](const char* when) {
        const QImage expected = own.picture();
        EXPECT_TRUE(kept.picture() == expected) << when;
    };
    same("at first");
    // One long name replaces a short one and another replaces the empty one, so a layout kept from
    // before would show in the picture.
    for (Plot* plot : {&own, &kept}) {
        plot->curves[0]->setName(QStringLiteral("KESSEL VL TEMPERATUR"));
        plot->curves[2]->setName(QStringLiteral("PUFFER OBEN"));
    }
    same("renamed");
    for (Plot* plot : {&own, &kept}) {
        QFont font = plot->plot.legend->font();
        font.setPixelSize(17);
        plot->plot.legend->setFont(font);
    }
    same("in a larger font");
    // Removing a graph deletes it, so curves[1] must not be used after this.
    for (Plot* plot : {&own, &kept})
        plot->plot.removeGraph(plot->curves[1]);
    EXPECT_EQ(kept.plot.legend->itemCount(), 3) << "the entry goes with its curve";
    same("a curve taken away");
}

} // namespace
} // namespace ovex::test
