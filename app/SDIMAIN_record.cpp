// The main window's own lines: why the port does not open, in the status bar and the terminal window, and
// the session record of the port and of every transfer and configuration file, for the log file.
#include "app/SDIMAIN.h"
#include "flash/Transfer_record.h"
#include "signals/Qt_file_name.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace ovex {

namespace {

// Port names, the system's reasons and the controller's text come in the system's 8-bit encoding.
std::string utf8_of_local(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

std::string utf8_file_name(const QString& file) {
    return QDir::toNativeSeparators(file).toUtf8().toStdString();
}

} // namespace

// Once, in the status bar's own place for passing messages, so that a hint or a transfer's message takes
// it over.
void TSDIAppForm::show_settings_place() {
    if (service_.ini.beside_program() || service_.ini.path().empty())
        return;
    settings_note_ =
        QStringLiteral("Settings: ") + QDir::toNativeSeparators(qt_file_name(service_.ini.path()));
    StatusBar->showMessage(settings_note_, settings_note_ms);
}

void TSDIAppForm::build_port_message() {
    port_message = new QLabel(StatusBar);
    StatusBar->addPermanentWidget(port_message);
    port_message->setVisible(false);
}

void TSDIAppForm::follow_port() {
    const Port_news news = port_history_.follow(service_.port_view());
    for (const std::string& line : news.records)
        record(utf8_of_local(line));
    if (!news.reason)
        return;
    port_message->setText(QString::fromLocal8Bit(*news.reason));
    port_message->setVisible(!news.reason->empty());
    if (!news.reason->empty() && notes_ != nullptr)
        notes_->note(utf8_of_local(*news.reason));
}

void TSDIAppForm::record(const std::string& line) {
    if (notes_ != nullptr)
        notes_->record(line);
}

// A whole read fills the image from the controller, so what it holds no longer comes from a file; a cut
// one leaves it as it was.
void TSDIAppForm::record_transfer(const Transfer_outcome& outcome, const char* subject) {
    const bool read = outcome.operation == Transfer_outcome::Operation::read;
    const std::string file = read ? std::string() : utf8_file_name(image_file_);
    if (read && outcome.end == Transfer_outcome::End::completed)
        image_file_.clear();
    record(transfer_record(outcome, subject, file, utf8_of_local(service_.port_view().name)));
}

void TSDIAppForm::record_file(const char* what, const QString& file, bool done) {
    record(std::string(what) + ", file " + utf8_file_name(file) + (done ? ": ok" : ": failed"));
}

} // namespace ovex
