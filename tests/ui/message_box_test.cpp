/*
 * Shows a plain and an error message box under a known application name and checks that each is at
 * least as wide as that name in bold type plus 96 pixels for the rest of the title bar.
 */
#include "app/Qt_message_box.h"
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

} // namespace
} // namespace ovex::test
