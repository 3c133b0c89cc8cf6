#include "app/Qt_message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace ovex {

void Qt_message_box::show(Message_kind kind, const std::string& text) {
    const QMessageBox::Icon icon = kind == Message_kind::error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QApplication::applicationName(), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

} // namespace ovex
