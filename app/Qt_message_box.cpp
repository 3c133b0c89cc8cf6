#include "app/Qt_message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace ovex {

namespace {

// Beside its text a title bar holds the window's icon and its buttons; the window manager draws them, so
// this is what the common ones take.
constexpr int title_bar_extras = 120;

// A box sized for its text alone cuts its title down to a letter ("O..."), so it is made wide enough for
// the title as a title bar draws it, in bold.
void make_room_for_title(QMessageBox& box) {
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    const int width = QFontMetrics(title_font).horizontalAdvance(box.windowTitle()) + title_bar_extras;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

void Qt_message_box::show(Message_kind kind, const std::string& text) {
    show_with_detail(kind, text, {});
}

void Qt_message_box::show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) {
    const QMessageBox::Icon icon = kind == Message_kind::error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QApplication::applicationName(), QString::fromUtf8(text), QMessageBox::Ok, parent_);
    if (!detail.empty())
        box.setInformativeText(QString::fromUtf8(detail));
    make_room_for_title(box);
    box.exec();
}

} // namespace ovex
