/*
 * Builds the whole dialog in its constructor, at fixed pixel positions and without a layout. Each
 * widget has the dialog or the panel as parent, so Qt deletes them along with it. The OK button
 * closes the dialog through accept and, as the default button, also answers Enter.
 */
#include "app/About.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace ovex {

namespace {

QLabel* label_at(QWidget* parent, int left, int top, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->move(left, top);
    // No layout sizes the label, so without this its size would not follow its text.
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(367, 268);
    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 351, 209);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 65, 57);
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(32, 32));
    ProductName = label_at(Panel1, 88, 16, "Product Name");
    Version = label_at(Panel1, 88, 40, "Version");
    Copyright = label_at(Panel1, 8, 80, "Copyright");
    Comments = label_at(Panel1, 8, 104, "Comments");
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(146, 228, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Centres the box on the area left free by task bars; without a screen its position stays
    // untouched.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace ovex

#include "moc_About.cpp"
