#include "log/Tlog_win.h"

#include "log/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ovex {

namespace {

const std::string section = "log_win";

QFont pixel_font(const char* family, int pixels, QFont::StyleHint hint) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setStyleHint(hint);
    return font;
}

QString catalogue_text(std::uint16_t index) {
    const std::string_view text = msg_text(index);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Text from the controller is ANSI and ends at its first zero, as it did in the line buffer.
QString pane_text(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QPlainTextEdit* make_pane(QWidget* parent, const char* name, const QRect& place) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(name);
    pane->setGeometry(place);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // An undo history of every traced line would only grow, and undo would take traced lines away again.
    pane->setUndoRedoEnabled(false);
    return pane;
}

QCheckBox* make_box(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

// Appends a line at the end without moving the user's caret or selection; the pane follows the new line
// only while it was scrolled to the bottom. A pane left tracing for days keeps its newest lines: past the
// limit the oldest go, a batch at a time, since every removal costs the pane a pass over all its lines.
void append_line(QPlainTextEdit* pane, const QString& line) {
    pane->appendPlainText(line);
    QTextDocument* document = pane->document();
    const int excess = document->blockCount() - Tlog_win::pane_line_limit;
    if (excess <= Tlog_win::pane_trim_lines)
        return;
    QTextCursor oldest(document);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
    oldest.removeSelectedText();
}

} // namespace

Log_layout log_layout(int client_width, int client_height) {
    constexpr int log_top = 32;
    const int log_height = std::max(0, static_cast<int>((client_height - log_top) * 0.6));
    const int txt_top = log_top + log_height + 1;
    const int txt_height = std::max(0, client_height - txt_top - 1);
    return {QRect(0, log_top, client_width, log_height), QRect(0, txt_top, client_width, txt_height)};
}

Tlog_win::Tlog_win(Log_settings& settings, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("log_win");
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("Terminal");
    setFont(pixel_font("Tahoma", 11, QFont::SansSerif));
    setGeometry(0, 0, 702, 659);

    log = make_pane(this, "log", QRect(0, 32, 699, 402));
    log->setFont(pixel_font("Courier New", 11, QFont::TypeWriter));
    txt = make_pane(this, "txt", QRect(0, 432, 699, 217));

    psat_txt = make_box(this, "psat_txt", "Txt", QRect(8, 8, 58, 17));
    psat_txt->setChecked(true);
    psat_hex = make_box(this, "psat_hex", "Hex", QRect(72, 9, 66, 17));
    psat_hlavicky = make_box(this, "psat_hlavicky", "Headers", QRect(144, 9, 89, 17));
    jen_prijem = make_box(this, "jen_prijem", "Receive Only", QRect(239, 9, 97, 17));
    StandardOFF = make_box(this, "StandardOFF", "Standard OFF", QRect(342, 9, 97, 17));

    FormCreate(settings);
    FormCanResize(width(), height());
}

void Tlog_win::FormCreate(Log_settings& settings) {
    const int top = settings.ReadInteger(section, "Top", y());
    const int left = settings.ReadInteger(section, "Left", x());
    const int width = settings.ReadInteger(section, "Width", this->width());
    const int height = settings.ReadInteger(section, "Height", this->height());
    move(left, top);
    resize(width, height);
    const bool maximised = settings.ReadBool(section, "InitMax", isMaximized());
    setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);

    psat_txt->setChecked(settings.ReadInteger(section, "psat_txt", 1) != 0);
    psat_hex->setChecked(settings.ReadInteger(section, "psat_hex", 0) != 0);
    psat_hlavicky->setChecked(settings.ReadInteger(section, "psat_hlavicky", 0) != 0);
    jen_prijem->setChecked(settings.ReadInteger(section, "jen_prijem", 1) != 0);

    psat_txt->setText(catalogue_text(msg_txt));
    psat_hex->setText(catalogue_text(msg_hex));
    psat_hlavicky->setText(catalogue_text(msg_headers));
    jen_prijem->setText(catalogue_text(msg_receive_only));
    setWindowTitle(catalogue_text(msg_terminal));
}

void Tlog_win::FormCanResize(int client_width, int client_height) {
    const Log_layout layout = log_layout(client_width, client_height);
    log->setGeometry(layout.log);
    txt->setGeometry(layout.txt);
}

Trace_options Tlog_win::trace_options() const {
    Trace_options options;
    options.psat_txt = psat_txt->isChecked();
    options.psat_hex = psat_hex->isChecked();
    options.psat_hlavicky = psat_hlavicky->isChecked();
    options.jen_prijem = jen_prijem->isChecked();
    options.StandardOFF = StandardOFF->isChecked();
    return options;
}

void Tlog_win::append_log_line(std::string_view line) {
    append_line(log, pane_text(line));
}

void Tlog_win::append_text_line(std::string_view text) {
    append_line(txt, pane_text(text));
}

void Tlog_win::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormCanResize(event->size().width(), event->size().height());
}

void Tlog_win::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; it lives until the program ends.
    event->accept();
    hide();
}

} // namespace ovex
