#include "app/Qt_message_box.h"
#include "app/Settings_failure_box.h"
#include "app/Tick_boxes.h"
#include "signals/File_names.h"
#include "support/recording_message_box.h"
#include "support/temp_dir.h"
#include "tests/ui/modal_answer.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace ovex::test {
namespace {

// A title bar holds the window's icon and at least a close button beside the title.
constexpr int title_bar_buttons = 96;

TEST(Message_box, is_wide_enough_to_show_its_title) {
    const QString test_name = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("OVEX terminal"));
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    const int title_width = QFontMetrics(title_font).horizontalAdvance(QStringLiteral("OVEX terminal"));
    Qt_message_box boxes;
    for (const Message_kind kind : {Message_kind::plain, Message_kind::error}) {
        QString title;
        int width = 0;
        // Set up before show(), which waits for the user: the handler measures the open box and
        // accepts it, so that show() can return.
        Modal_answer<QMessageBox> answer([&](QMessageBox& box) {
            title = box.windowTitle();
            width = box.width();
            box.accept();
        });
        boxes.show(kind, "CHYBA DAT");
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(title, "OVEX terminal");
        EXPECT_GE(width, title_width + title_bar_buttons) << "kind " << static_cast<int>(kind);
    }
    QApplication::setApplicationName(test_name);
}

TEST(Message_box, shows_its_detail_as_the_informative_text) {
    Qt_message_box boxes;
    QString text;
    QString detail;
    Modal_answer<QMessageBox> answer([&](QMessageBox& box) {
        text = box.text();
        detail = box.informativeText();
        box.accept();
    });
    boxes.show_with_detail(Message_kind::plain, "CHYBA DAT", "first at 0x0001B170: file 00, controller C4");
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(text, "CHYBA DAT");
    EXPECT_EQ(detail, "first at 0x0001B170: file 00, controller C4");
}

// The program's box at its end, on Linux as on Windows: a settings file that could not be written, named
// with every letter (box texts are UTF-8), and where the settings went instead.
TEST(Message_box, a_settings_file_that_cannot_be_written_at_the_end_is_told_in_a_box) {
    Temp_dir dir;
    Qt_message_box boxes;
    QString text;
    Modal_answer<QMessageBox> answer([&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    Settings_place place;
    // Named as UTF-8: on Windows a plain narrow name is read in the ANSI code page.
    place.file = dir / "gone" / std::filesystem::path(u8"Jiří") / "ovex-terminal.INI";
    place.fallback = dir / "config" / "ovex-terminal.INI";
    place.beside_program = true;
    testing::internal::CaptureStderr();
    {
        Tini_file store(place, Settings_access::read_write);
        tell_settings_failures(store, boxes);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.answered()) << "a box, not a line on standard error";
    EXPECT_EQ(text, QString::fromUtf8("File write error occurred!\n\n" + utf8_text(place.file) +
                                      "\n\nThe settings were saved in " + utf8_text(place.fallback) +
                                      ", which is used from now on."));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Jiří")));
    EXPECT_TRUE(std::filesystem::exists(place.fallback));
}

// A box asked for in the tick waits for its end, detail and all; one asked for between ticks opens at once.
TEST(Tick_boxes, a_box_asked_for_in_a_tick_opens_once_the_tick_has_returned) {
    Recording_message_box shown;
    Tick_boxes boxes(shown);
    {
        const Tick_boxes::Tick tick(&boxes);
        boxes.show_with_detail(Message_kind::error, "Writing to the device", "stopped");
        boxes.show(Message_kind::plain, "CHYBA DAT");
        EXPECT_TRUE(shown.shown.empty());
        EXPECT_EQ(boxes.waiting(), 2);
        // Events the tick lets run (the progress window paints so) do not open them inside it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.shown.empty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.shown,
              (std::vector<Recording_message_box::Shown>{{Message_kind::error, "Writing to the device"},
                                                         {Message_kind::plain, "CHYBA DAT"}}));
    EXPECT_EQ(shown.details, (std::vector<std::string>{"stopped", ""}));
    EXPECT_EQ(boxes.waiting(), 0);

    boxes.show(Message_kind::plain, "between ticks");
    EXPECT_EQ(shown.shown.size(), 3u);
    // Not marked: a window that is given no boxes.
    const Tick_boxes::Tick unmarked(nullptr);
    boxes.show(Message_kind::plain, "unmarked");
    EXPECT_EQ(shown.shown.size(), 4u);
}

} // namespace
} // namespace ovex::test
