#include "app/Compare_win.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ovex {

Compare_win::Compare_win(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("compare_win"));
    setWindowTitle(QStringLiteral("Compare configurations"));
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    heading = new QLabel(this);
    heading->setWordWrap(true);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    comparison = new QPlainTextEdit(this);
    comparison->setReadOnly(true);
    comparison->setLineWrapMode(QPlainTextEdit::NoWrap);
    comparison->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Selecting and copying need the keyboard too.
    comparison->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copy_button = new QPushButton(QStringLiteral("Copy all"), this);
    close_button = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy_button);
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(comparison, 1);
    layout->addLayout(buttons);
    connect(copy_button, &QPushButton::clicked, this, &Compare_win::copy_all);
    connect(close_button, &QPushButton::clicked, this, &QWidget::hide);
    resize(860, 520);
}

void Compare_win::show_comparison(const QString& heading_text, const QString& text) {
    heading->setText(heading_text);
    comparison->setPlainText(text);
    show();
    raise();
    activateWindow();
}

void Compare_win::copy_all() {
    QApplication::clipboard()->setText(comparison->toPlainText());
}

} // namespace ovex

#include "moc_Compare_win.cpp"
