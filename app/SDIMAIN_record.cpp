// The main window's own lines: why the port does not open, in the status bar and the terminal window, and
// the visit record's entries for the port and for every transfer and file (Visit_keeper).
#include "app/SDIMAIN.h"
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
    const Port_view view = service_.port_view();
    const Port_news news = port_history_.follow(view);
    visit_->follow_port(view, news);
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
    if (read && outcome.end == Transfer_outcome::End::completed)
        image_file_.clear();
    visit_->transfer_ended(outcome, subject, image_file_);
    if (whole_configuration_read(outcome))
        visit_->configuration_read_whole();
}

void TSDIAppForm::record_file(Visit_keeper::File_action what, const QString& file, bool done) {
    visit_->file_done(what, file, done);
}

} // namespace ovex
