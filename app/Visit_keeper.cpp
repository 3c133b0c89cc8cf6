/*
 * Turns what happens at the port, the image and the service commands into entries of one visit
 * record, from which the service report is built. The event methods convert their arguments to
 * UTF-8 and pass an event to add(), which stamps it with the time. The controller's identity is
 * shared state: follow_port() takes it from the port's echo, and signals_taken() names no
 * controller until it is there. Configurations read whole also go through keep_backup(), which
 * writes the file, enters the outcome and shows it in the status bar.
 */
#include "app/Visit_keeper.h"

#include "app/Port_combo.h"
#include "app/Report_writer.h"
#include "app/SDIMAIN.h"
#include "flash/Memory_windows.h"
#include "log/Config_backups.h"
#include "signals/File_names.h"
#include "signals/Qt_file_name.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

namespace ovex {

namespace {

// Limits the data bytes a debug entry keeps; the entry's length still gives the full count.
constexpr std::size_t debug_bytes_kept = 8;

// Port names, the system's reasons and the controller's text come in the system's 8-bit encoding.
std::string utf8_of_local(std::string_view text) {
    // The size is passed along because a string_view need not end in a zero.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

std::string utf8_file_name(const QString& file) {
    return QDir::toNativeSeparators(file).toUtf8().toStdString();
}

// Strips spaces only, not tabs or line ends.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Empty or all-blank text must leave here: substr() would throw when given npos as its start.
    if (first == std::string::npos)
        return {};
    // For "  21.5 " the first kept character is at 2 and the last at 5, so 5 - 2 + 1 = 4
    // characters are taken.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const QString hint_czech = QStringLiteral("Vyberte port regulátoru v seznamu Komunikace.");
const QString hint_german = QStringLiteral("Wählen Sie den Port des Reglers in der Liste Kommunikation.");

} // namespace

Log_time log_time_now() {
    // The clock is read once, so that date and time belong to the same instant; two readings
    // around midnight could pair the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

Visit_keeper::Visit_keeper(Rudi1zed& service, TSDIAppForm& form)
    : service_(service), form_(form), record_(log_time_now()) {
    // The record logs through the keeper's private Program_notes base, so its lines reach the
    // form's notes by way of note() and record() below.
    record_.set_log(this);
    // The status bar is the parent of both labels and deletes them; the keeper holds plain
    // pointers.
    first_start_hint = new QLabel(form_.StatusBar);
    first_start_hint->setObjectName(QStringLiteral("first_start_hint"));
    form_.StatusBar->addPermanentWidget(first_start_hint);
    first_start_hint->setVisible(false);
    visit_note = new QLabel(form_.StatusBar);
    visit_note->setObjectName(QStringLiteral("visit_note"));
    form_.StatusBar->addPermanentWidget(visit_note);
    visit_note->setVisible(false);
    note_timer_.setSingleShot(true);
    note_timer_.setInterval(note_ms);
    QObject::connect(&note_timer_, &QTimer::timeout, visit_note, &QLabel::hide);
}

void Visit_keeper::show_note(const QString& text, const QString& tip) {
    visit_note->setText(text);
    visit_note->setToolTip(tip);
    visit_note->setVisible(true);
    // Starting a running timer begins its interval again: a note that replaces another after 10 s
    // still gets its full 15 s.
    note_timer_.start();
}

void Visit_keeper::note(std::string_view text) {
    // The notes are asked for at each call and may be absent; the text is then dropped.
    if (Program_notes* notes = form_.notes())
        notes->note(text);
}

void Visit_keeper::record(std::string_view text) {
    if (Program_notes* notes = form_.notes())
        notes->record(text);
}

void Visit_keeper::add(Visit_event event) {
    // The time is that of this call, so a transfer is stamped with its end, not its start.
    record_.add(log_time_now(), std::move(event));
}

std::string Visit_keeper::port_name() const {
    return utf8_of_local(service_.port_view().name);
}

// Looks the port up by its text in the form's port list; port must be UTF-8, as port_name() gives
// it. The first equal row wins.
std::string Visit_keeper::adapter_of(const std::string& port) const {
    const QString name = QString::fromUtf8(port);
    for (int row = 0; row < form_.com_number->count(); ++row) {
        if (form_.com_number->itemText(row) == name)
            return form_.com_number->itemData(row, Port_item_delegate::description_role)
                .toString()
                .toUtf8()
                .toStdString();
    }
    // A port that is not in the list gets an empty description, and its entry is made all the
    // same.
    return {};
}

void Visit_keeper::follow_port(const Port_view& view, const Port_news& news) {
    // Called on every tick with the same texts as the last: only a new echo or a port record is converted.
    if (!view.echo.empty() && view.echo != echo_) {
        // An empty echo does not clear the identity, so it outlasts a closed port until a
        // different echo comes.
        identity_ = utf8_of_local(view.echo);
        // The unconverted text is kept for the comparison above. Storing the converted one would
        // make an echo with accented letters look new on every tick.
        echo_ = view.echo;
    }
    const std::string port = news.records.empty() ? std::string() : utf8_of_local(view.name);
    // Records and changes run in parallel, one index for one event; the shorter list sets the end.
    for (std::size_t index = 0; index < news.records.size() && index < news.changes.size(); ++index) {
        const Port_change change = news.changes[index];
        // The adapter is looked up only for an opening; other changes are entered without a
        // description.
        const bool opening = change == Port_change::opened || change == Port_change::reopened;
        add(Visit_port{change, port, opening ? adapter_of(port) : std::string(),
                       utf8_of_local(news.records[index])});
    }
    follow_hint(view);
}

void Visit_keeper::follow_hint(const Port_view& view) {
    const bool shown = view.name.empty();
    // hint_shown_ starts without a value, which equals neither true nor false, so the first call
    // gets past this test and sets the label.
    if (shown == hint_shown_)
        return;
    hint_shown_ = shown;
    // The text is set before the label appears, in the language the form has at that moment.
    if (shown)
        set_language(form_.german());
    first_start_hint->setVisible(shown);
}

void Visit_keeper::set_language(bool german) {
    first_start_hint->setText(german ? hint_german : hint_czech);
}

void Visit_keeper::signals_taken() {
    const Tsignalypc& display = form_.signal_display;
    // The scheme number and the received values are used only once both blocks are there.
    if (!display.has_both_blocks())
        return;
    // Done before the identity is checked, so the poll is handed over even when no echo has come
    // yet.
    record_.keep_first_poll(display.received(), log_time_now());
    if (identity_.empty())
        return;
    const std::pair<std::string, std::int16_t> controller{identity_, display.scheme_number()};
    // Replies keep coming, so a controller is entered only when it differs from the last one told.
    // The same text with another scheme number counts as different.
    if (controller == controller_told_)
        return;
    controller_told_ = controller;
    add(Visit_controller{controller.first, controller.second});
}

void Visit_keeper::transfer_ended(const Transfer_outcome& outcome, const char* subject,
                                  const QString& image_file) {
    static_cast<void>(subject);
    using Operation = Transfer_outcome::Operation;
    const bool ok = transfer_succeeded(outcome);
    const std::string file = image_file.isEmpty() ? std::string() : utf8_file_name(image_file);
    // The transfer's first address decides the kind of entry: inside the configuration window it
    // is a configuration, elsewhere firmware.
    if (configuration_window.contains(outcome.first, 1)) {
        const bool read = outcome.operation == Operation::read;
        const Config_window window = service_.image_window(configuration_window);
        // After a read that stopped the window holds part controller and part old image: no digest names it.
        std::optional<Sha256_digest> digest;
        // When the image was the source, its digest is valid even if the transfer failed.
        if (!read || ok)
            digest = sha256(window.data(), window.size());
        // The last field marks a compare's read; it is true only in compare_read_ended().
        add(Visit_configuration{read ? Visit_action::read : Visit_action::write, read ? std::string() : file,
                                port_name(), outcome, ok, digest, false});
        // Only a write that succeeded tells what the controller now holds. Reads reach the record
        // through configuration_read_whole().
        if (!read && ok)
            record_.keep_written_configuration(window);
        return;
    }
    std::optional<File_digest> digest;
    // This digest is taken from the file on disk, not from the image; without a file name the
    // entry has none.
    if (!image_file.isEmpty())
        digest = file_sha256(path_of(image_file));
    add(Visit_firmware{outcome.operation == Operation::verify ? Visit_action::verify : Visit_action::write,
                       file, port_name(), digest, outcome, ok});
}

void Visit_keeper::configuration_read_whole() {
    const Config_window window = service_.image_window(configuration_window);
    record_.keep_read_configuration(window);
    keep_backup(window);
}

void Visit_keeper::configuration_read_whole(std::span<const std::uint8_t> window) {
    // The record gets a copy of the caller's buffer, and the image is not touched.
    record_.keep_read_configuration(Config_window(window.begin(), window.end()));
    keep_backup(window);
}

void Visit_keeper::compare_read_ended(const Transfer_outcome& outcome, std::span<const std::uint8_t> window) {
    const bool ok = transfer_succeeded(outcome);
    std::optional<Sha256_digest> digest;
    if (ok)
        digest = sha256(window.data(), window.size());
    // Entered for a failed read too, without a digest, and before the backup so that the read
    // precedes it in the record.
    add(Visit_configuration{Visit_action::read, std::string(), port_name(), outcome, ok, digest, true});
    if (whole_configuration_read(outcome))
        configuration_read_whole(window);
}

void Visit_keeper::keep_backup(std::span<const std::uint8_t> window) {
    // Backups are on unless the setting turns them off. Then there is no file, entry or note, but
    // the callers have already given the configuration to the record.
    if (!service_.ini.ReadBool("record", "backups", true))
        return;
    const Config_backups backups(service_.ini.log_folders());
    const Backup_result kept =
        backups.keep(window, configuration_window.first_start(), log_time_now(), port_name(), identity_);
    // A failed backup is entered each time; only the note to the log below is limited to one.
    add(Visit_backup{kept.written, utf8_text(kept.file), kept.error});
    show_note(
        kept.written ? QStringLiteral("Configuration kept: ") + QFileInfo(qt_file_name(kept.file)).fileName()
                     : QStringLiteral("Configuration not kept"),
        kept.written ? QDir::toNativeSeparators(qt_file_name(kept.file)) : QString::fromUtf8(kept.error));
    // A full disk would say so after every read; once is enough, and the reads go on.
    if (!kept.written && !backup_failure_told_) {
        backup_failure_told_ = true;
        note("The configuration read could not be kept as a backup: " + kept.error);
    }
}

void Visit_keeper::file_done(File_action action, const QString& file, bool ok) {
    const std::string name = utf8_file_name(file);
    // A firmware load is entered without a digest and ends here; the rest deals with
    // configurations.
    if (action == File_action::firmware_load) {
        add(Visit_firmware{Visit_action::load, name, std::string(), std::nullopt, std::nullopt, ok});
        return;
    }
    std::optional<Sha256_digest> digest;
    if (ok) {
        // The digest covers the image's configuration window, not the file's own bytes. It can
        // therefore be compared with the digests of reads and writes: equal ones mean the same
        // configuration.
        const Config_window window = service_.image_window(configuration_window);
        digest = sha256(window.data(), window.size());
    }
    add(Visit_configuration{action == File_action::configuration_save ? Visit_action::save
                                                                      : Visit_action::load,
                            name, std::string(), std::nullopt, ok, digest, false});
}

void Visit_keeper::wifi_sent(const QString& ssid, const QString& security) {
    add(Visit_wifi{ssid.toUtf8().toStdString(), security.toUtf8().toStdString()});
}

void Visit_keeper::clock_sent(const Local_time& sent) {
    add(Visit_clock{sent});
}

void Visit_keeper::sensor_detection_sent(Sensor_target target) {
    add(Visit_sensor_detection{target});
}

void Visit_keeper::protocol2_set(bool on) {
    add(Visit_protocol2{on});
}

void Visit_keeper::debug_sent(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) {
    std::vector<std::uint8_t> kept;
    // Null data leaves the list empty. Of 20 bytes the first 8 are kept, while the entry's length
    // says 20.
    if (data != nullptr)
        kept.assign(data, data + std::min<std::size_t>(length, debug_bytes_kept));
    add(Visit_debug{debug_command_name(command, data, length), command, length, std::move(kept)});
}

void Visit_keeper::box_shown(Message_kind kind, const std::string& text, const std::string& detail) {
    add(Visit_box{kind, text, detail});
}

void Visit_keeper::compare_made(const Visit_compare& compare) {
    add(compare);
}

void Visit_keeper::force_confirmed(const Force_news& news) {
    // A record without a value text gives an empty value; releases do not use it.
    const std::string value = trimmed(news.record.value_text().value_or(""));
    // The flag in each entry is true when the controller acted on its own and false when the
    // technician's command was confirmed.
    switch (news.what) {
    case Force_news::What::forced:
        add(Visit_force{news.signal, value, false});
        break;
    case Force_news::What::held_by_controller:
        add(Visit_force{news.signal, value, true});
        break;
    case Force_news::What::released:
        add(Visit_release{news.signal, false});
        break;
    case Force_news::What::dropped_by_controller:
        add(Visit_release{news.signal, true});
        break;
    }
}

Report_facts Visit_keeper::report_facts(const std::string& technician, const std::string& site) const {
    Report_facts facts;
    facts.german = form_.german();
    facts.version = OVEX_PROGRAM_VERSION;
    facts.technician = technician;
    facts.site = site;
    facts.made = log_time_now();
    // Without both blocks the present values stay unset, so the report's facts carry none.
    if (form_.signal_display.has_both_blocks())
        facts.now = form_.signal_display.received();
    // These are the forces in the display now, not those entered during the visit.
    for (const Forced_signal& forced : form_.signal_display.forced_signals())
        facts.forced_now.push_back(forced.signal);
    return facts;
}

std::string Visit_keeper::report_html(const std::string& technician, const std::string& site) const {
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function.
    return ovex::report_html(record_, report_facts(technician, site));
}

std::string Visit_keeper::write_report(const QString& pdf, const std::string& technician,
                                       const std::string& site) {
    // Gathered once, so that the title's language and the report's text agree.
    const Report_facts facts = report_facts(technician, site);
    const QString title = QString::fromUtf8(facts.german ? "Servicebericht" : "Servisní protokol");
    const std::string error = write_report_files(pdf, ovex::report_html(record_, facts), title);
    // Entered after the text was built, so a report does not list itself; a later one does. A
    // failure is entered with its reason.
    add(Visit_report{utf8_file_name(pdf), error.empty(), error});
    return error;
}

} // namespace ovex
