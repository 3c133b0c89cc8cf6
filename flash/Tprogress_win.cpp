/*
 * Builds a small fixed-size Qt window and drives it on behalf of a transfer. The transfer calls
 * show with a total, then update with what remains, from which the bar and the percentage are set.
 * A click on Cancel only sets a flag, which stays until cancel_requested fetches and clears it, so
 * the transfer has to ask for it as it goes.
 */
#include "flash/Tprogress_win.h"

#include "signals/Messages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace ovex {

namespace {

QFont tahoma(int pixels) {
    QFont font("Tahoma");
    font.setPixelSize(pixels);
    return font;
}

QString program_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* make_label(QWidget* parent, const char* text, int pixels, Qt::Alignment alignment, int x, int y) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(tahoma(pixels));
    label->setAlignment(alignment);
    label->adjustSize();
    label->move(x, y);
    return label;
}

} // namespace

Tprogress_win::Tprogress_win(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("progress_win");
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(tahoma(11));
    setFixedSize(464, 124);

    text = make_label(this, "text", 27, Qt::AlignHCenter | Qt::AlignTop, 8, 8);
    text->setObjectName("text");

    Bar = new QProgressBar(this);
    Bar->setObjectName("Bar");
    Bar->setGeometry(8, 47, 385, 25);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setTextVisible(false);

    Procenta = make_label(this, "0", 19, Qt::AlignRight | Qt::AlignTop, 423, 47);
    Procenta->setObjectName("Procenta");
    // QRect::right() is left + width - 1, taken here while the label still holds 0;
    // set_percent_text adds the 1 back.
    procenta_right_ = Procenta->geometry().right();

    staticky_text_procent = make_label(this, "%", 19, Qt::AlignLeft | Qt::AlignTop, 435, 47);
    staticky_text_procent->setObjectName("staticky_text_procent");

    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setGeometry(198, 88, 75, 25);
    connect(Cancel, &QPushButton::clicked, this, &Tprogress_win::CancelClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tprogress_win::show(std::string_view caption, std::uint32_t total, bool visible) {
    set_text(caption);
    total_ = total;
    setVisible(visible);
    // Let the window paint before the transfer goes on.
    QCoreApplication::processEvents();
    Bar->setValue(0);
    // Cleared after processEvents, so a click delivered there does not cancel the new transfer.
    // Hiding the window leaves an unfetched click in place.
    if (visible)
        cancel_ = false;
    setWindowTitle(program_text(msg_text(msg_progress)));
}

void Tprogress_win::update(std::uint32_t remaining) {
    if (total_ == 0)
        return;
    Bar->setValue(static_cast<int>(progress_percent(remaining, total_)));
    // QProgressBar ignores a value outside 0 to 100, so the label is read back from the bar and
    // cannot disagree with it.
    set_percent_text(Bar->value());
}

void Tprogress_win::set_text(std::string_view caption) {
    text->setText(program_text(caption));
    text->adjustSize();
}

bool Tprogress_win::cancel_requested() {
    const bool requested = cancel_;
    cancel_ = false;
    return requested;
}

void Tprogress_win::CancelClick() {
    cancel_ = true;
}

void Tprogress_win::set_percent_text(int position) {
    Procenta->setText(QString::number(position));
    Procenta->adjustSize();
    // With a right edge of 433, a label 11 wide lands at x 423 and one 31 wide at 403.
    Procenta->move(procenta_right_ - Procenta->width() + 1, Procenta->y());
}

} // namespace ovex
