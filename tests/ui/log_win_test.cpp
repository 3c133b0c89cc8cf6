#include "app/Ini_file.h"
#include "link/komunikace.h"
#include "log/Quiet_scroll_bar.h"
#include "log/Shown_text.h"
#include "log/Tlog_win.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"
#include "tests/link/fake_port.h"
#include "tests/link/frames.h"
#include "tests/link/link_fakes.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ovex {
namespace {

using test::Bytes;
using test::hex_of;
using test::make_frame;

// A disk that is always full, where the system has one.
#ifdef _WIN32
constexpr bool may_have_dev_full = false;
#else
// Only a first sieve: not every such system has the device, so the test that uses it also looks
// for /dev/full itself.
constexpr bool may_have_dev_full = true;
#endif

// Lets the window's events run until done holds or the deadline passes.
bool wait_for(const std::function<bool()>& done) {
    // The steady clock keeps the five seconds true even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before any event runs, so one that already holds returns at once and
    // leaves pending events alone.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The window's timers and queued calls run only in here; sleeping instead would leave the
        // condition unchanged until the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The pane's text as one string per block. An empty document still has one empty block, so without
// the early return a cleared pane would count as one blank line.
std::vector<std::string> lines_of(const QPlainTextEdit* pane) {
    std::vector<std::string> lines;
    if (pane->document()->isEmpty())
        return lines;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    return lines;
}

// A window made from a settings file that holds content (none when empty).
class Log_window : public testing::Test {
protected:
    // The content has to be on disk before the store opens it. Empty content leaves an existing
    // file as it is, which lets a test reopen what an earlier window saved. On a second call reset
    // the window and then the store first, since emplace would otherwise destroy the store while
    // the old window still stands on it.
    void make(const std::string& content = {}) {
        if (!content.empty())
            test::write_file(dir / "ovex.INI", content);
        settings.emplace((dir / "ovex.INI").string());
        window.emplace(*settings);
    }

    // Clicks the box when its state differs, as the user would.
    void set_box(QCheckBox* box, bool checked) {
        // The click goes 6 pixels from the left edge at half height, on the check mark rather than
        // somewhere in the caption. A box already in the wanted state is not clicked, as that
        // would toggle it away.
        if (box->isChecked() != checked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // A failure here leaves only this helper; the calling test runs on.
        ASSERT_EQ(box->isChecked(), checked) << box->objectName().toStdString();
    }

    // Direction 1 comes out as "-->" and 0 as "<--"; the latter are the sent frames that
    // "Receive-only" keeps out.
    void trace(const Bytes& frame, std::uint8_t direction, std::string_view label,
               std::string_view detail = {}) {
        window->frame_trace().log_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), direction,
                                        label, detail);
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before its store and the store before the folder with its file.
    test::Temp_dir dir;
    std::optional<Tini_file> settings;
    std::optional<Tlog_win> window;
};

// Splits at newlines. A newline at the very end adds no empty line, and a last line without one
// still counts.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The name expected for today's file, one for each day and port: "ovex-", the date as yyyy-MM-dd,
// then "-COM7.log" for port COM7.
std::string todays_log(const std::string& port) {
    return "ovex-" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "-" + port + ".log";
}

// The terminal window with its log file bound as the program binds it: a port to name, a box to tell.
// The user's data folder lies in the test's folder too.
class Log_file_window : public Log_window {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
        fallback = system_settings_environment().log_folder;
    }
    // Where the data folder is not the test's own (Windows), the test's traces go with it.
    void TearDown() override {
        window.reset();
        std::error_code ignored;
        std::filesystem::remove_all(fallback, ignored);
        qunsetenv("XDG_DATA_HOME");
    }

    // The port is handed over as a function that reads the member each time, so a test can change
    // port while logging and the next line goes to the other port's file. Both bindings follow the
    // window's construction, even when the settings have logging switched on from the start.
    void make_bound(const std::string& content = {}) {
        make(content);
        window->set_port_source([this] { return port; });
        window->set_message_box(&box);
    }

    // The file's lines without their stamp, as "<port> <rest>"; a line without a full stamp stays whole.
    std::vector<std::string> unstamped(const std::filesystem::path& file) const {
        // Matches the date, the time with milliseconds and one space. The anchor keeps a similar
        // text further along the line from being cut out.
        static const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
        std::vector<std::string> lines;
        for (const std::string& line : text_lines(test::read_file(file))) {
            QString text = QString::fromStdString(line);
            lines.push_back(text.remove(stamp).toStdString());
        }
        return lines;
    }

    // Nothing here creates this folder, so its existence tells that logging began, and a test can
    // put a plain file in its place to block it.
    const std::filesystem::path logs = dir / "logs";
    std::filesystem::path fallback;
    std::string port = "COM7";
    test::Recording_message_box box;
};

TEST_F(Log_window, FirstRunDefaultsPlacementAndCaptions) {
    make();
    EXPECT_EQ(window->windowTitle(), "Terminal");
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->size(), QSize(702, 659));
    EXPECT_FALSE(window->placed_by_settings()) << "the program places it beside the main window";
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);

    const struct {
        QCheckBox* box;
        const char* caption;
        bool checked;
        QRect place;
    } boxes[] = {
        {window->psat_txt, "Txt", true, QRect(8, 8, 58, 17)},
        {window->psat_hex, "Hex", false, QRect(72, 9, 66, 17)},
        {window->psat_hlavicky, "Headers", false, QRect(144, 9, 89, 17)},
        {window->jen_prijem, "Receive-only", true, QRect(239, 9, 97, 17)},
        {window->StandardOFF, "Standard OFF", false, QRect(342, 9, 97, 17)},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text(), b.caption);
        EXPECT_EQ(b.box->isChecked(), b.checked) << b.caption;
        EXPECT_EQ(b.box->geometry(), b.place) << b.caption;
    }
    EXPECT_TRUE(QFontInfo(window->log->font()).fixedPitch());
    EXPECT_EQ(window->log->font().pixelSize(), 11);

    // Sent frames stay out until "Receive-only" is unchecked.
    const Bytes ping = make_frame(1);
    trace(ping, 0, "    <P_PING>");
    EXPECT_TRUE(lines_of(window->log).empty());
    set_box(window->jen_prijem, false);
    trace(ping, 0, "    <P_PING>");
    EXPECT_EQ(lines_of(window->log), std::vector<std::string>{"<--     <P_PING> "});

    // Nothing is written back: the file holds only what the store itself keeps.
    window.reset();
    settings.reset();
    EXPECT_EQ(test::read_file(dir / "ovex.INI").find("log_win"), std::string::npos);
}

TEST_F(Log_window, SettingsGivePlacementAndOptions) {
    make("[LOG_WIN]\ntop=40\nLEFT=30\nWidth=640\nHeight=480\n"
         "psat_txt=0\npsat_hex=0x1\npsat_hlavicky=abc\njen_prijem=0\n");
    EXPECT_EQ(window->pos(), QPoint(30, 40));
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_TRUE(window->placed_by_settings());
    EXPECT_FALSE(window->psat_txt->isChecked());
    EXPECT_TRUE(window->psat_hex->isChecked());
    EXPECT_FALSE(window->psat_hlavicky->isChecked()); // not a number: the default
    EXPECT_FALSE(window->jen_prijem->isChecked());
    EXPECT_FALSE(window->StandardOFF->isChecked());
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(Log_window, InitMaxOpensMaximised) {
    make("[log_win]\nInitMax=1\n");
    // The state is already set before the window is shown, but the real size comes with later
    // events, so the pane's geometry is awaited.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    window->show();
    EXPECT_TRUE(wait_for([&] { return window->isMaximized(); }));
    // The panes follow the maximised size.
    EXPECT_TRUE(wait_for(
        [&] { return window->txt->geometry() == log_layout(window->width(), window->height()).txt; }));
}

// The top 32 pixels belong to the boxes. The upper pane gets 60 percent of the remaining height,
// truncated, then comes one pixel of gap, and one more stays free at the bottom. For height 659
// that is 376 from 627, so the lower pane starts at 32 + 376 + 1 = 409 and has 659 - 409 - 1 =
// 249.
TEST(LogLayout, PanesShareTheClientArea) {
    const struct {
        int width, height;
        QRect log, txt;
    } cases[] = {
        {702, 659, {0, 32, 702, 376}, {0, 409, 702, 249}}, // 627 * 0.6 = 376.2
        {800, 600, {0, 32, 800, 340}, {0, 373, 800, 226}}, // 568 * 0.6 = 340.8, truncated
        {300, 37, {0, 32, 300, 3}, {0, 36, 300, 0}},       // 5 * 0.6 = 3
        {300, 20, {0, 32, 300, 0}, {0, 33, 300, 0}},       // nothing is given a negative height
    };
    for (const auto& c : cases) {
        const Log_layout layout = log_layout(c.width, c.height);
        EXPECT_EQ(layout.log, c.log) << c.width << "x" << c.height;
        EXPECT_EQ(layout.txt, c.txt) << c.width << "x" << c.height;
    }
}

// The panes are laid out before the first show and again after each resize. At 500 x 900 the upper
// pane gets 868 * 0.6 = 520.8, cut to 520, and the lower one starts at 553 with 346 left.
TEST_F(Log_window, ResizingTheWindowLaysOutThePanes) {
    make();
    EXPECT_EQ(window->log->geometry(), QRect(0, 32, 702, 376));
    EXPECT_EQ(window->txt->geometry(), QRect(0, 409, 702, 249));
    window->show();
    window->resize(800, 600);
    EXPECT_TRUE(wait_for([&] { return window->txt->geometry() == QRect(0, 373, 800, 226); }));
    EXPECT_EQ(window->log->geometry(), QRect(0, 32, 800, 340));
    window->resize(500, 900);
    EXPECT_TRUE(wait_for([&] { return window->txt->geometry() == QRect(0, 553, 500, 346); }));
    EXPECT_EQ(window->log->geometry(), QRect(0, 32, 500, 520));
}

// The state of the five boxes for one case, in the order in which the case table lists them.
struct Boxes {
    bool txt, hex, headers, receive_only, standard_off;
};

// Runs one window through all the cases, with the boxes clicked into place for each. "Headers"
// adds the bytes around the payload to the hex, "Txt" adds a space and the detail after the label,
// and a case without a line expects the frame to be filtered out.
TEST_F(Log_window, FrameLinesFollowTheBoxes) {
    make();
    window->show();
    const Bytes read_answer = make_frame(6, {0xAB, 0x01});
    const Bytes ping = make_frame(1);
    const Bytes own_ping = make_frame(0x81, {}, {}, 0x3C); // protocol 2: bit 7 set
    const Bytes text = make_frame(0, {'O', 'K'});
    // The bytes from 44 to 108 of the payload are marked 0xEE because the trace must leave them
    // out. The payload starts at byte 21, so the gap covers bytes 65 to 129 of the frame, and the
    // hex goes on at 21 + 109 = 130. Without headers the last two bytes go as well, at three
    // characters each, hence the 6 characters cut from the end in the last case.
    Bytes wifi_payload(120, 0x11);
    std::fill(wifi_payload.begin() + 44, wifi_payload.begin() + 109, 0xEE);
    const Bytes wifi = make_frame(100, wifi_payload);
    const std::string read = "    <P_BOOTLOADER_READ_A>";
    const std::string wifi_rest = hex_of(wifi, 21 + 109, wifi.size());

    const struct {
        const Bytes* frame;
        std::uint8_t direction;
        std::string label, detail;
        Boxes boxes;
        std::optional<std::string> line;
    } cases[] = {
        {&read_answer,
         1,
         read,
         "",
         {true, true, true, false, false},
         "--> " + hex_of(read_answer, 0, 25) + read + " "},
        {&read_answer, 1, read, "", {true, true, false, false, false}, "--> AB 01 " + read + " "},
        {&read_answer, 1, read, "", {false, true, false, false, false}, "--> AB 01 " + read},
        {&read_answer, 1, read, "", {false, false, false, false, false}, "--> " + read},
        {&read_answer, 0, read, "", {true, false, false, false, false}, "<-- " + read + " "},
        {&read_answer, 0, read, "", {true, true, true, true, false}, std::nullopt},
        {&ping, 1, "    <P_PING>", "", {true, true, false, false, false}, "-->     <P_PING> "},
        {&ping, 1, "    <P_PING>", "", {true, true, false, false, true}, std::nullopt},
        {&ping, 0, "    <P_PING>", "", {true, false, false, false, true}, std::nullopt},
        {&own_ping, 0, "    <P_PING>", "", {false, true, false, false, true}, "<-- 3C     <P_PING>"},
        {&text, 1, "    <p_text>", " OK", {true, false, false, true, true}, "-->     <p_text>  OK"},
        {&text, 1, "    <p_text>", " OK", {false, false, false, true, true}, "-->     <p_text>"},
        {&wifi,
         1,
         "    <unknown>",
         "",
         {false, true, true, false, false},
         "--> " + hex_of(wifi, 0, 21 + 44) + wifi_rest + "    <unknown>"},
        {&wifi,
         0,
         "    <unknown>",
         "",
         {false, true, false, false, false},
         "<-- " + hex_of(wifi, 21, 21 + 44) + wifi_rest.substr(0, wifi_rest.size() - 6) + "    <unknown>"},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        set_box(window->psat_txt, c.boxes.txt);
        set_box(window->psat_hex, c.boxes.hex);
        set_box(window->psat_hlavicky, c.boxes.headers);
        set_box(window->jen_prijem, c.boxes.receive_only);
        set_box(window->StandardOFF, c.boxes.standard_off);
        // The expectation starts from what the pane shows now. A case thus proves that exactly one
        // line, or none, was added and that changing the boxes did not rewrite older lines.
        std::vector<std::string> expected = lines_of(window->log);
        if (c.line)
            expected.push_back(*c.line);
        trace(*c.frame, c.direction, c.label, c.detail);
        EXPECT_EQ(lines_of(window->log), expected) << "case " << index;
    }
    // The last case is the frame with the marked bytes, so its line is the one looked at.
    EXPECT_EQ(lines_of(window->log).back().find("EE "), std::string::npos);
}

TEST_F(Log_window, ControllerTextGoesToTheLowerPaneWhateverTheBoxes) {
    make();
    set_box(window->StandardOFF, true);
    set_box(window->psat_txt, false);
    window->frame_trace().log_text("OK");
    // The length of 9 takes in the zero and the four letters after it. Without it the view itself
    // would end at the zero, and the cut in the window would go untested.
    window->frame_trace().log_text(std::string_view("T=21\0junk", 9)); // the text ends at its zero
    EXPECT_EQ(lines_of(window->txt), (std::vector<std::string>{"OK", "T=21"}));
    EXPECT_TRUE(lines_of(window->log).empty());
}

TEST_F(Log_window, AppendingLeavesTheUsersPlaceAlone) {
    make();
    window->show();
    set_box(window->jen_prijem, false);
    const Bytes ping = make_frame(1);
    for (int line = 0; line < 200; ++line)
        trace(ping, 1, "    <P_PING>");
    // The pane follows the end once the tick that added the lines is over.
    QScrollBar* bar = window->log->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(wait_for([&] { return bar->value() == bar->maximum(); }));

    // The user scrolls up and puts the caret on the first line.
    bar->setValue(10);
    QTextCursor caret = window->log->textCursor();
    caret.setPosition(3);
    window->log->setTextCursor(caret);
    bar->setValue(10);
    for (int line = 0; line < 20; ++line)
        trace(ping, 1, "    <P_PING_A>");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(window->log->textCursor().position(), 3);
    EXPECT_EQ(lines_of(window->log).size(), 220u);
    EXPECT_EQ(lines_of(window->log).back(), "-->     <P_PING_A> ");

    // Back at the bottom, the pane follows new lines again.
    bar->setValue(bar->maximum());
    const int before = bar->maximum();
    for (int line = 0; line < 20; ++line)
        trace(ping, 1, "    <P_PING>");
    EXPECT_GT(bar->maximum(), before);
    EXPECT_TRUE(wait_for([&] { return bar->value() == bar->maximum(); }));
}

// Counts the paint events that reach a widget.
class Paint_count final : public QObject {
public:
    explicit Paint_count(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int take() { return std::exchange(count, 0); }
    int count = 0;
};

// A pane that gains a line at its bottom with every frame redraws its text each time, but its scroll bars
// only while what they show moves: once the handle is at its smallest and at the bottom, nothing does.
TEST_F(Log_window, ScrollBarsAreRedrawnOnlyWhenTheirHandleMoves) {
    make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    QPlainTextEdit* pane = window->log;
    Paint_count vertical(pane->verticalScrollBar());
    Paint_count horizontal(pane->horizontalScrollBar());
    Paint_count text(pane->viewport());
    const Bytes reply = make_frame(2);
    const auto add = [&](int lines) {
        for (int line = 0; line < lines; ++line) {
            trace(reply, 1, "    <P_PING_A>");
            QCoreApplication::processEvents();
        }
    };

    add(40);
    vertical.take();
    add(10);
    EXPECT_GT(vertical.take(), 0) << "a few pages: the handle shrinks with every line";

    for (int line = 0; line < 1500; ++line)
        trace(reply, 1, "    <P_PING_A>");
    QCoreApplication::processEvents();
    vertical.take();
    horizontal.take();
    text.take();
    add(10);
    EXPECT_GT(text.take(), 0);
    EXPECT_EQ(vertical.take(), 0);
    EXPECT_EQ(horizontal.take(), 0);

    pane->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_GT(vertical.take(), 0) << "scrolled to the top";
    ASSERT_EQ(lines_of(pane).size(), 1560u);
}

// A long session: each pane keeps its newest lines; a batch past the limit, the oldest fall off the top.
// The window is not shown: a closed terminal window keeps tracing.
TEST_F(Log_window, PanesKeepTheNewestLinesUpToTheirLimit) {
    make();
    const int limit = Tlog_win::pane_line_limit;
    const int batch = Tlog_win::pane_trim_lines;
    const struct {
        const char* name;
        QPlainTextEdit* pane;
        std::function<void(int)> append;
        std::function<std::string(int)> line;
    } panes[] = {
        {"log", window->log, [&](int n) { trace(make_frame(2), 1, "    <" + std::to_string(n) + ">"); },
         [](int n) { return "-->     <" + std::to_string(n) + "> "; }},
        {"txt", window->txt, [&](int n) { window->frame_trace().log_text(std::to_string(n)); },
         [](int n) { return std::to_string(n); }},
    };
    for (const auto& p : panes) {
        SCOPED_TRACE(p.name);
        int appended = 0;
        for (; appended < limit + batch; ++appended)
            p.append(appended);
        std::vector<std::string> lines = lines_of(p.pane);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(limit + batch)) << "nothing lost below the batch";
        EXPECT_EQ(lines.front(), p.line(0));

        // The line that goes past the batch and two more in the same tick: once the tick is over, the oldest
        // have gone down to the limit at that line, as if the batch had gone at once.
        for (int more = 0; more < 3; ++more)
            p.append(appended++);
        QCoreApplication::processEvents();
        lines = lines_of(p.pane);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(limit + 2));
        EXPECT_EQ(lines.front(), p.line(appended - limit - 2));
        EXPECT_EQ(lines.back(), p.line(appended - 1));
    }
}

// What a pane shows is what a plain text box given the same lines shows: the same lines, scroll bars and
// pixels, while it follows the bottom, after the oldest lines went, and while the user reads further up.
TEST_F(Log_window, PanesShowWhatAPlainTextBoxGivenTheSameLinesShows) {
    make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    QPlainTextEdit* pane = window->txt;
    QWidget host;
    host.setFont(window->font());
    QPlainTextEdit reference(&host);
    reference.setGeometry(pane->geometry());
    reference.setLineWrapMode(QPlainTextEdit::NoWrap);
    reference.setUndoRedoEnabled(false);
    reference.setFocusPolicy(Qt::NoFocus); // no caret blinking in one of them
    keep_quiet_scroll_bars(reference);
    host.resize(window->size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    int added = 0;
    const auto add = [&](int lines) {
        for (int line = 0; line < lines; ++line, ++added) {
            // Short and long lines, an empty one, and text that holds a line break, which the pane shows
            // escaped as it shows all controller text.
            std::string text = std::to_string(added);
            if (added % 7 == 3)
                text += std::string(150, 'W');
            if (added % 11 == 5)
                text.clear();
            if (added % 13 == 8)
                text += "\nrest of " + std::to_string(added);
            window->frame_trace().log_text(text);
            reference.appendPlainText(QString::fromStdString(escaped_controls(text)));
            const int excess = reference.document()->blockCount() - Tlog_win::pane_line_limit;
            if (excess > Tlog_win::pane_trim_lines) {
                QTextCursor oldest(reference.document());
                oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
                oldest.removeSelectedText();
            }
        }
    };
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        // The oldest lines go in the pass after the tick, and the pane is drawn again in the pass after that.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(lines_of(pane), lines_of(&reference));
        for (const auto& [ours, theirs] :
             {std::pair{pane->verticalScrollBar(), reference.verticalScrollBar()},
              std::pair{pane->horizontalScrollBar(), reference.horizontalScrollBar()}}) {
            EXPECT_EQ(ours->maximum(), theirs->maximum());
            EXPECT_EQ(ours->value(), theirs->value());
        }
        // What the window system holds, not a fresh drawing: a line left undrawn shows here.
        const auto on_screen = [](QWidget* viewport) {
            const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
            return viewport->screen()
                ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(),
                             viewport->height())
                .toImage();
        };
        EXPECT_TRUE(on_screen(pane->viewport()) == on_screen(reference.viewport()));
    };

    add(5);
    same("a few lines");
    add(300);
    same("following the bottom");
    for (int before = 0; reference.document()->blockCount() > before;) {
        before = reference.document()->blockCount();
        add(1);
    }
    same("after the oldest went");
    ASSERT_EQ(pane->document()->blockCount(), Tlog_win::pane_line_limit) << "the oldest went";
    EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
    for (QPlainTextEdit* box : {pane, &reference})
        box->verticalScrollBar()->setValue(4000);
    add(50);
    same("read further up");
    add(Tlog_win::pane_trim_lines);
    same("read further up while the oldest went");

    // Closed and opened again: the text box brings its caret into view when lines came while it was closed.
    window->close();
    host.hide();
    add(30);
    window->show();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    same("opened again");
    add(30);
    same("lines after it was opened again");
}

// Closing only hides the window: the object, its panes and the trace stay usable, and new lines
// are still added.
TEST_F(Log_window, ClosingHidesAndTracingGoesOn) {
    make();
    window->show();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    trace(make_frame(2), 1, "    <P_PING_A>");
    window->frame_trace().log_text("still here");
    EXPECT_EQ(lines_of(window->log), std::vector<std::string>{"-->     <P_PING_A> "});
    EXPECT_EQ(lines_of(window->txt), std::vector<std::string>{"still here"});
}

// A stamp belongs to the line at the moment it is added, so switching the box leaves the lines
// already shown as they were.
TEST_F(Log_window, TimeStampsStartEachNewLineOfBothPanesWhileChecked) {
    make();
    EXPECT_FALSE(window->time_stamps->isChecked());
    EXPECT_EQ(window->time_stamps->text(), "Time");
    set_box(window->jen_prijem, false);
    trace(make_frame(1), 1, "    <P_PING>");
    window->frame_trace().log_text("plain");
    set_box(window->time_stamps, true);
    trace(make_frame(1), 0, "    <P_PING>");
    window->frame_trace().log_text("stamped");
    set_box(window->time_stamps, false);
    window->frame_trace().log_text("plain again");

    const std::vector<std::string> log_lines = lines_of(window->log);
    const std::vector<std::string> txt_lines = lines_of(window->txt);
    ASSERT_EQ(log_lines.size(), 2u);
    ASSERT_EQ(txt_lines.size(), 3u);
    EXPECT_EQ(log_lines[0], "-->     <P_PING> ");
    EXPECT_EQ(txt_lines[0], "plain");
    EXPECT_EQ(txt_lines[2], "plain again");
    // The stamp is 12 characters and a space, so the text proper starts at position 13.
    const QRegularExpression time(R"(^\d\d:\d\d:\d\d\.\d{3} )");
    for (const auto& [line, rest] : {std::pair{log_lines[1], std::string("<--     <P_PING> ")},
                                     std::pair{txt_lines[1], std::string("stamped")}}) {
        const QString text = QString::fromStdString(line);
        EXPECT_TRUE(time.match(text).hasMatch()) << line;
        EXPECT_EQ(text.mid(13).toStdString(), rest);
    }

    // The box is remembered; the others still are not written.
    window.reset();
    settings.reset();
    const std::string file = test::read_file(dir / "ovex.INI");
    EXPECT_NE(file.find("time_stamps=0"), std::string::npos) << file;
    EXPECT_EQ(file.find("psat_txt"), std::string::npos) << file;
    // No content is given, so the new window reads the file the previous one left, with
    // time_stamps=0 in it.
    make();
    EXPECT_FALSE(window->time_stamps->isChecked());
    window.reset();
    settings.reset();
    make("[log_win]\ntime_stamps=1\n");
    EXPECT_TRUE(window->time_stamps->isChecked());
}

// The file holds what the panes show, the filters applied, each line stamped and naming the port.
TEST_F(Log_file_window, TheFileFollowsThePanesBetweenItsStartAndStopLines) {
    make_bound();
    EXPECT_FALSE(window->log_file->isChecked());
    EXPECT_EQ(window->log_file->text(), "Log to file");
    trace(make_frame(2), 1, "    <P_PING_A>");
    EXPECT_FALSE(std::filesystem::exists(logs)) << "nothing is logged while the box is off";

    set_box(window->log_file, true);
    const std::filesystem::path file = logs / todays_log("COM7");
    EXPECT_EQ(window->log_file_path(), file);
    set_box(window->psat_hex, true);
    set_box(window->StandardOFF, true);
    const std::size_t shown_before = lines_of(window->log).size();
    trace(make_frame(6, {0xAB, 0x01}), 1, "    <P_BOOTLOADER_READ_A>");
    trace(make_frame(1), 1, "    <P_PING>");                          // Standard OFF hides it
    trace(make_frame(6, {0xAB, 0x02}), 0, "    <P_BOOTLOADER_READ>"); // Receive-only hides it
    window->frame_trace().log_text("T=21");
    set_box(window->time_stamps, true); // the pane's own stamp stays out of the file
    trace(make_frame(0, {'O', 'K'}), 1, "    <p_text>", " OK");
    window->frame_trace().log_text("OK");

    // The flush timer takes the lines to the file while logging goes on.
    EXPECT_TRUE(wait_for([&] { return text_lines(test::read_file(file)).size() == 6; }))
        << test::read_file(file);
    set_box(window->log_file, false);
    EXPECT_TRUE(window->log_file_path().empty());
    trace(make_frame(6, {0xAB, 0x03}), 1, "    <P_BOOTLOADER_READ_A>");

    EXPECT_EQ(lines_of(window->log).size(), shown_before + 3);
    EXPECT_EQ(unstamped(file), (std::vector<std::string>{
                                   "COM7 === Logging started",
                                   "COM7 === OVEX terminal " OVEX_PROGRAM_VERSION,
                                   "COM7 --> AB 01     <P_BOOTLOADER_READ_A> ",
                                   "COM7 txt T=21",
                                   "COM7 --> 4F 4B     <p_text>  OK",
                                   "COM7 txt OK",
                                   "COM7 === Logging stopped",
                               }));
    EXPECT_TRUE(box.shown.empty());

    // Remembered; checked at the next start, it logs again into the same file.
    window.reset();
    settings.reset();
    EXPECT_NE(test::read_file(dir / "ovex.INI").find("log_file=0"), std::string::npos);
    make_bound("[log_win]\nlog_file=1\n");
    EXPECT_TRUE(window->log_file->isChecked());
    window->frame_trace().log_text("again");
    window.reset();
    const std::vector<std::string> lines = unstamped(file);
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 4, lines.end()),
        (std::vector<std::string>{"COM7 === Logging started", "COM7 === OVEX terminal " OVEX_PROGRAM_VERSION,
                                  "COM7 txt again", "COM7 === Logging stopped"}));
}

// The program's own lines are marked in the pane and tagged in the file, so that a "Verify: OK" is never
// taken for the controller's text; a record goes to the file alone, and nowhere while logging is off.
TEST_F(Log_file_window, TheProgramsOwnLinesAreMarkedAsItsOwnAndRecordsGoToTheFileAlone) {
    make_bound();
    window->note("COM7: Permission denied: add the user to the dialout group");
    window->record("COM7 opened");
    EXPECT_FALSE(std::filesystem::exists(logs)) << "nothing is logged while the box is off";

    set_box(window->log_file, true);
    window->frame_trace().log_text("Verify: OK");
    window->note("Verify: OK, 6911 bytes compared");
    window->record("Firmware verify, file Jiří/fw.hex, port COM7, 0xA000-0xBAFE: ok, 27 blocks, 1.3 s");
    set_box(window->time_stamps, true);
    window->note("COM7: No such file or directory");
    set_box(window->log_file, false);

    const std::vector<std::string> pane = lines_of(window->txt);
    ASSERT_EQ(pane.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pane.begin(), pane.begin() + 3),
              (std::vector<std::string>{"ovex: COM7: Permission denied: add the user to the dialout group",
                                        "Verify: OK", "ovex: Verify: OK, 6911 bytes compared"}));
    EXPECT_EQ(QString::fromStdString(pane[3]).mid(13), "ovex: COM7: No such file or directory");
    EXPECT_EQ(
        unstamped(logs / todays_log("COM7")),
        (std::vector<std::string>{
            "COM7 === Logging started",
            "COM7 === OVEX terminal " OVEX_PROGRAM_VERSION,
            "COM7 txt Verify: OK",
            "COM7 ovex Verify: OK, 6911 bytes compared",
            "COM7 ovex Firmware verify, file Jiří/fw.hex, port COM7, 0xA000-0xBAFE: ok, 27 blocks, 1.3 s",
            "COM7 ovex COM7: No such file or directory",
            "COM7 === Logging stopped",
        }));
    EXPECT_TRUE(box.shown.empty());
}

// A text frame as the link traces it, with texts a controller could send to pass for the program's own
// record or to drive the terminal a saved log is shown on: each shows as one line of each pane and of the
// file, its control characters escaped, its letters as they are.
TEST_F(Log_file_window, ControllerTextCanNeverStartALineOfItsOwn) {
    struct Case {
        std::string text; // as the controller's code page has it
        QString shown;
    };
    const QByteArray czech = QStringLiteral("Příliš žluťoučký kůň, Grüße").toLocal8Bit();
    std::vector<Case> cases{
        {"\r\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok",
         QStringLiteral("\\r\\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok")},
        {"\x1B[2J\x1B]0;owned\x07 \x0B\x0C", QStringLiteral("\\x1B[2J\\x1B]0;owned\\x07 \\x0B\\x0C")},
        // Letters as the code page holds them (Windows-1252 lacks some of the Czech ones).
        {czech.toStdString(), QString::fromLocal8Bit(czech)},
    };
    // Where the code page is UTF-8, the separators a text box also breaks lines at.
    if (QString::fromLocal8Bit("\xE2\x80\xA8") == QString(QChar(0x2028)))
        cases.push_back({"one\xE2\x80\xA8two\xE2\x80\xA9three\xC2\x85",
                         QStringLiteral("one\\u2028two\\u2029three\\x85")});

    make_bound();
    set_box(window->log_file, true);
    test::Fake_port port;
    Tini_file link_settings((dir / "link.INI").string());
    test::Recording_counter counter;
    komunikace link(port, link_settings, window->frame_trace(), counter);
    std::vector<std::string> file_lines{"COM7 === Logging started",
                                        "COM7 === OVEX terminal " OVEX_PROGRAM_VERSION};
    std::vector<std::string> txt_lines;
    std::vector<std::string> log_lines;
    for (const Case& c : cases) {
        const Bytes frame = make_frame(0, Bytes(c.text.begin(), c.text.end()));
        link.trace_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), 1);
        log_lines.push_back("-->     <p_text>  " + c.shown.toStdString());
        txt_lines.push_back(c.shown.toStdString());
        file_lines.push_back("COM7 " + log_lines.back());
        file_lines.push_back("COM7 txt " + txt_lines.back());
    }
    set_box(window->log_file, false);
    file_lines.push_back("COM7 === Logging stopped");

    EXPECT_EQ(lines_of(window->log), log_lines);
    EXPECT_EQ(lines_of(window->txt), txt_lines);
    EXPECT_EQ(unstamped(logs / todays_log("COM7")), file_lines);
}

// A plain file with the folder's name makes it impossible to create the folder there. The fallback
// is chosen before logging is switched on, and that is no reason for a message.
TEST_F(Log_file_window, LogsGoToTheUsersDataFolderWhenTheFolderBesideTheSettingsCannotBeWritten) {
    test::write_file(logs, "a file where the folder should be");
    make_bound();
    EXPECT_EQ(window->log_folder(), fallback);
    set_box(window->log_file, true);
    EXPECT_EQ(window->log_file_path(), fallback / todays_log("COM7"));
    EXPECT_TRUE(box.shown.empty());

    std::vector<QString> opened;
    // The opener is replaced so that the test records the folder and no file manager starts.
    window->set_folder_opener([&](const QString& folder) {
        opened.push_back(folder);
        return true;
    });
    window->open_log_folder();
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(fallback.string())});
}

// No folder takes the file: one box, the box unchecked, and the panes go on as before.
TEST_F(Log_file_window, AFileThatCannotBeWrittenTellsOnceAndUnchecksTheBox) {
    // Both places are blocked by plain files. The fallback's parent has to be created first, as
    // the blocking file could not be written without it.
    test::write_file(logs, "blocked");
    std::filesystem::create_directories(fallback.parent_path());
    test::write_file(fallback, "blocked too");
    make_bound("[log_win]\nlog_file=1\n");
    for (int line = 0; line < 50; ++line)
        window->frame_trace().log_text("line " + std::to_string(line));
    EXPECT_TRUE(wait_for([&] { return !box.shown.empty(); }));
    EXPECT_FALSE(window->log_file->isChecked());
    EXPECT_EQ(lines_of(window->txt).size(), 50u);
    // More rounds of events give a second box the chance to appear, so the count of one means
    // something.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, Tlog_win::log_flush_ms);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].kind, Message_kind::error);
    EXPECT_NE(box.shown[0].text.find(logs.string()), std::string::npos) << box.shown[0].text;
    EXPECT_NE(box.shown[0].text.find(fallback.string()), std::string::npos) << box.shown[0].text;

    std::vector<QString> opened;
    window->set_folder_opener([&](const QString& folder) {
        opened.push_back(folder);
        return true;
    });
    // With no usable folder the opener must not be called; a second box tells the user instead.
    window->open_log_folder();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(wait_for([&] { return box.shown.size() == 2; }));

    window.reset();
    settings.reset();
    // Unchecking after the failure is remembered just like a click by the user.
    EXPECT_NE(test::read_file(dir / "ovex.INI").find("log_file=0"), std::string::npos);
}

// A disk that fills while logging: the flush fails once, and the lines that keep coming ask nothing.
TEST_F(Log_file_window, AFullDiskWhileLoggingTellsOnce) {
    if (!may_have_dev_full || !std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    // Logging starts on COM7 first, because that creates the logs folder the link is placed in.
    // The name of the link is the one COM8 will use, so changing the port leads the next lines to
    // /dev/full, which can be opened but fails each write for lack of space.
    make_bound();
    set_box(window->log_file, true);
    std::filesystem::create_symlink("/dev/full", logs / todays_log("COM8"));
    port = "COM8";
    for (int line = 0; line < 20; ++line)
        window->frame_trace().log_text("line " + std::to_string(line));
    EXPECT_TRUE(wait_for([&] { return !window->log_file->isChecked(); }));
    // With the box unchecked these lines go to the pane alone, which ends with 20 + 20 = 40.
    for (int line = 0; line < 20; ++line)
        window->frame_trace().log_text("more " + std::to_string(line));
    EXPECT_TRUE(wait_for([&] { return !box.shown.empty(); }));
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, Tlog_win::log_flush_ms);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("No space"), std::string::npos) << box.shown[0].text;
    EXPECT_EQ(lines_of(window->txt).size(), 40u);
}

TEST_F(Log_window, PaneMenusSaveAndClearTheirPane) {
    make();
    test::Recording_message_box box;
    window->set_message_box(&box);
    set_box(window->jen_prijem, false);
    trace(make_frame(1), 1, "    <P_PING>");
    trace(make_frame(1), 0, "    <P_PING>");
    window->frame_trace().log_text("T=21");
    // Controller text comes in the system's 8-bit encoding; the file is UTF-8 whatever that is.
    window->frame_trace().log_text(QStringLiteral("Grüße").toLocal8Bit().toStdString());

    std::optional<QString> answer;
    QString offered;
    // Stands in for showing the dialog: it notes the name offered and returns the chosen path, or
    // nothing for a cancel. answer is captured by reference, so each step sets it before its
    // command.
    window->set_dialog_runner([&](QFileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        return answer;
    });
    // Builds the pane's menu afresh, finds the action by its object name and triggers it. The
    // caller owns the menu, hence the unique_ptr.
    const auto command = [&](QPlainTextEdit* pane, const char* name) {
        const std::unique_ptr<QMenu> menu(window->pane_menu(pane));
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), std::string(name) == "save_as" ? "Save As..." : "Clear");
        action->trigger();
    };

    const struct {
        QPlainTextEdit* pane;
        const char* file;
        const char* offered;
        std::string text;
    } panes[] = {
        {window->log, "frames.txt", "terminal-frames.txt", "-->     <P_PING> \n<--     <P_PING> \n"},
        {window->txt, "text.txt", "terminal-text.txt", "T=21\nGrüße\n"},
    };
    for (const auto& p : panes) {
        answer = QString::fromStdString((dir / p.file).string());
        command(p.pane, "save_as");
        EXPECT_TRUE(offered.endsWith(p.offered)) << offered.toStdString();
        EXPECT_EQ(test::read_file(dir / p.file), p.text);
    }
    // Cancelled: nothing written.
    answer.reset();
    command(window->log, "save_as");
    EXPECT_FALSE(std::filesystem::exists(dir / "terminal-frames.txt"));

    // A file that cannot be written says so once.
    answer = QString::fromStdString((dir / "missing" / "frames.txt").string());
    command(window->log, "save_as");
    EXPECT_TRUE(wait_for([&] { return box.shown.size() == 1; }));
    EXPECT_NE(box.shown[0].text.find("frames.txt"), std::string::npos) << box.shown[0].text;

    // Clearing must leave no blank line behind, so the next frame becomes the only line of the
    // pane.
    command(window->log, "clear");
    EXPECT_TRUE(lines_of(window->log).empty());
    EXPECT_EQ(lines_of(window->txt).size(), 2u) << "the other pane keeps its lines";
    trace(make_frame(1), 1, "    <P_PING>");
    EXPECT_EQ(lines_of(window->log), std::vector<std::string>{"-->     <P_PING> "});
}

} // namespace
} // namespace ovex
