#include "app/Ini_file.h"
#include "log/Tlog_win.h"
#include "support/temp_dir.h"
#include "tests/link/frames.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovex {
namespace {

using test::Bytes;
using test::hex_of;
using test::make_frame;

// Lets the window's events run until done holds or the deadline passes.
bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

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
    void make(const std::string& content = {}) {
        if (!content.empty())
            test::write_file(dir / "ovex.INI", content);
        settings.emplace((dir / "ovex.INI").string());
        window.emplace(*settings);
    }

    // Clicks the box when its state differs, as the user would.
    void set_box(QCheckBox* box, bool checked) {
        if (box->isChecked() != checked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_EQ(box->isChecked(), checked) << box->objectName().toStdString();
    }

    void trace(const Bytes& frame, std::uint8_t direction, std::string_view label,
               std::string_view detail = {}) {
        window->frame_trace().log_frame(frame.data(), static_cast<std::uint32_t>(frame.size()), direction,
                                        label, detail);
    }

    test::Temp_dir dir;
    std::optional<Tini_file> settings;
    std::optional<Tlog_win> window;
};

TEST_F(Log_window, FirstRunDefaultsPlacementAndCaptions) {
    make();
    EXPECT_EQ(window->windowTitle(), "Terminal");
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->size(), QSize(702, 659));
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
    EXPECT_FALSE(window->psat_txt->isChecked());
    EXPECT_TRUE(window->psat_hex->isChecked());
    EXPECT_FALSE(window->psat_hlavicky->isChecked()); // not a number: the default
    EXPECT_FALSE(window->jen_prijem->isChecked());
    EXPECT_FALSE(window->StandardOFF->isChecked());
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(Log_window, InitMaxOpensMaximised) {
    make("[log_win]\nInitMax=1\n");
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    window->show();
    EXPECT_TRUE(wait_for([&] { return window->isMaximized(); }));
    // The panes follow the maximised size.
    EXPECT_TRUE(wait_for(
        [&] { return window->txt->geometry() == log_layout(window->width(), window->height()).txt; }));
}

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

struct Boxes {
    bool txt, hex, headers, receive_only, standard_off;
};

TEST_F(Log_window, FrameLinesFollowTheBoxes) {
    make();
    window->show();
    const Bytes read_answer = make_frame(6, {0xAB, 0x01});
    const Bytes ping = make_frame(1);
    const Bytes own_ping = make_frame(0x81, {}, {}, 0x3C); // protocol 2: bit 7 set
    const Bytes text = make_frame(0, {'O', 'K'});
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
        std::vector<std::string> expected = lines_of(window->log);
        if (c.line)
            expected.push_back(*c.line);
        trace(*c.frame, c.direction, c.label, c.detail);
        EXPECT_EQ(lines_of(window->log), expected) << "case " << index;
    }
    EXPECT_EQ(lines_of(window->log).back().find("EE "), std::string::npos);
}

TEST_F(Log_window, ControllerTextGoesToTheLowerPaneWhateverTheBoxes) {
    make();
    set_box(window->StandardOFF, true);
    set_box(window->psat_txt, false);
    window->frame_trace().log_text("OK");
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
    QScrollBar* bar = window->log->verticalScrollBar();
    ASSERT_TRUE(wait_for([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), bar->maximum()); // following the end

    // The user scrolls up and puts the caret on the first line.
    bar->setValue(10);
    QTextCursor caret = window->log->textCursor();
    caret.setPosition(3);
    window->log->setTextCursor(caret);
    bar->setValue(10);
    for (int line = 0; line < 20; ++line)
        trace(ping, 1, "    <P_PING_A>");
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
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A long session: each pane keeps its newest lines; a batch past the limit, the oldest fall off the top.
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

        p.append(appended++);
        lines = lines_of(p.pane);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(limit));
        EXPECT_EQ(lines.front(), p.line(appended - limit));
        EXPECT_EQ(lines.back(), p.line(appended - 1));
    }
}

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

} // namespace
} // namespace ovex
