/*
 * Carries out the commands that compare two configurations and the one that writes the service
 * report. A comparison gets each side as a Config_window, from the image, from a file loaded into
 * a scratch image, or from a read of the controller whose result arrives in a callback. Both sides
 * then meet in show_comparison, which fills the window and tells the keeper. Comparisons that fail
 * after their sides are chosen are reported to the keeper too, with a reason; cancelled dialogs
 * are not. The report command fills its dialog from the settings and leaves the writing to the
 * keeper.
 */
#include "app/Visit_commands.h"

#include "app/Compare_win.h"
#include "app/Report_dialog.h"
#include "app/SDIMAIN.h"
#include "app/User_folder.h"
#include "app/Visit_keeper.h"
#include "flash/Image_compare.h"
#include "flash/Memory_windows.h"
#include "signals/Qt_file_name.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStringDecoder>

namespace ovex {

namespace {

const std::string report_section = "report";

// Gives the path as UTF-8 with the platform's separators, for messages and the keeper's records.
// File access uses the QString instead.
std::string native(const QString& file) {
    return QDir::toNativeSeparators(file).toUtf8().toStdString();
}

QString qt_text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// What heads a side's column: the port, "image", or the file's own name.
std::string column_name(const Compare_side& side) {
    // The folder is dropped here only; the heading in show_comparison still goes through
    // compare_side_text.
    if (side.kind == Compare_side::Kind::file)
        return "file " + QFileInfo(qt_text(side.name)).fileName().toUtf8().toStdString();
    return compare_side_text(side);
}

// The action belongs to parent, which deletes it. An & in the caption marks the letter that opens
// the command from the keyboard.
QAction* menu_command(QObject* parent, const char* caption, const char* status) {
    auto* action = new QAction(QString::fromUtf8(caption), parent);
    action->setStatusTip(QString::fromUtf8(status));
    return action;
}

bool run_report_modal(Report_dialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// The names typed for the report are kept as UTF-8, so that no code page takes a letter from them; a value
// edited by hand in the system's code page is read as that.
QString kept_text(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString, so the type must be spelled
    // out: with auto, hasError would be asked before anything was decoded. A lone byte 0xE9, an é
    // in a Western code page, is an error in UTF-8 and sends the whole text through fromLocal8Bit.
    const QString text = utf8(QByteArray::fromStdString(bytes));
    return utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
}

} // namespace

Visit_commands::Visit_commands(TSDIAppForm& form, Rudi1zed& service, Visit_keeper& keeper, Message_box& box)
    : form_(form), service_(service), keeper_(keeper), box_(box), run_report_(run_report_modal) {
    CompareController1 = menu_command(
        this, "&Compare with controller",
        "Reads the controller's configuration into a buffer of its own and shows where it differs from "
        "the image");
    CompareControllerFile1 =
        menu_command(this, "Compare controller with &file...",
                     "Reads the controller's configuration and shows where it differs from a "
                     "*.miv1 file");
    CompareFiles1 = menu_command(this, "Compare two files...", "Shows where two *.miv1 files differ");
    ServiceReport1 = menu_command(this, "Service &report...",
                                  "Writes what was done on this visit as a PDF and an HTML page");
    connect(CompareController1, &QAction::triggered, this, &Visit_commands::compare_with_controller);
    connect(CompareControllerFile1, &QAction::triggered, this, &Visit_commands::compare_controller_with_file);
    connect(CompareFiles1, &QAction::triggered, this, &Visit_commands::compare_files);
    connect(ServiceReport1, &QAction::triggered, this, &Visit_commands::service_report);

    CompareDialog = new QFileDialog(&form_);
    CompareDialog->setAcceptMode(QFileDialog::AcceptOpen);
    CompareDialog->setFileMode(QFileDialog::ExistingFile);
    CompareDialog->setNameFilters(
        {QStringLiteral("Configuration (*.miv1)"), QStringLiteral("All files (*)")});

    ReportDialog = new Report_dialog(&form_);
    // A child of the report dialog, so that it opens above that dialog while it is modal.
    ReportFileDialog = new QFileDialog(ReportDialog);
    ReportFileDialog->setAcceptMode(QFileDialog::AcceptSave);
    ReportFileDialog->setFileMode(QFileDialog::AnyFile);
    ReportFileDialog->setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    // A name typed without an ending gets one: "visit" becomes "visit.pdf".
    ReportFileDialog->setDefaultSuffix(QStringLiteral("pdf"));
    connect(ReportDialog, &Report_dialog::browse_requested, this, &Visit_commands::browse_report_file);
}

// Defined here, where Compare_win is a complete type, as deleting the comparison window requires.
Visit_commands::~Visit_commands() = default;

std::optional<QString> Visit_commands::choose_file(const QString& title) {
    CompareDialog->setWindowTitle(title);
    return form_.run_dialog(*CompareDialog);
}

// Called before a file is asked for, so that nobody picks one in vain. It tells the user the
// reason itself; callers just return on false.
bool Visit_commands::can_read_controller() {
    if (service_.busy()) {
        box_.show(Message_kind::plain, "A transfer is running: compare once it has ended.");
        return false;
    }
    if (reader_ == nullptr || !service_.is_open()) {
        box_.show(Message_kind::error, "No controller is connected: its configuration cannot be read.");
        return false;
    }
    return true;
}

std::optional<Config_window> Visit_commands::load_reference(const QString& file) {
    // A scratch image of its own: the memory image stays as it is.
    T_flash scratch(box_);
    switch (load_window(scratch, path_of(file), configuration_window).result) {
    case Window_load::loaded:
        // The bytes are handed over as a window of their own, because scratch ends with this
        // function.
        return Config_window(scratch.at(configuration_window.first_start()),
                             scratch.at(configuration_window.first_start()) +
                                 configuration_window.first_length());
    case Window_load::unreadable:
        // The image has told the user.
        break;
    case Window_load::no_data:
        box_.show(Message_kind::error,
                  "No configuration in " + native(file) + ": it holds no data for 0x5000-0x8FFF.");
        break;
    }
    return std::nullopt;
}

void Visit_commands::compare_with_controller() {
    if (!can_read_controller())
        return;
    if (!service_.window_has_data(configuration_window)) {
        box_.show_with_detail(Message_kind::error,
                              "The image holds no configuration to compare with (0x5000-0x8FFF is empty).",
                              "Read or load a configuration first, or compare with a file.");
        return;
    }
    read_and_compare(service_.image_window(configuration_window),
                     Compare_side{Compare_side::Kind::image, {}});
}

void Visit_commands::compare_controller_with_file() {
    if (!can_read_controller())
        return;
    const std::optional<QString> file = choose_file(QStringLiteral("Compare the controller with"));
    if (!file)
        return;
    std::optional<Config_window> reference = load_reference(*file);
    if (!reference) {
        // The user has been told by load_reference; this records the attempt as not completed,
        // with no ranges, no bytes and a reason.
        keeper_.compare_made({{Compare_side::Kind::controller, keeper_.port_name()},
                              {Compare_side::Kind::file, native(*file)},
                              false,
                              0,
                              0,
                              "the file could not be loaded"});
        return;
    }
    read_and_compare(std::move(*reference), Compare_side{Compare_side::Kind::file, native(*file)});
}

void Visit_commands::read_and_compare(Config_window reference, Compare_side side) {
    // The port's name is taken when the read starts, so the record names the port the read began
    // on even if the setting changes meanwhile.
    const Compare_side controller{Compare_side::Kind::controller, keeper_.port_name()};
    const bool started = reader_->read_configuration(
        [this, reference = std::move(reference), side, controller](const Transfer_outcome& outcome,
                                                                   std::span<const std::uint8_t> window) {
            // The keeper hears of the read first, whole or not, and only then of the comparison.
            keeper_.compare_read_ended(outcome, window);
            if (!whole_configuration_read(outcome)) {
                // The text takes 20 characters, at most 8 hexadecimal digits and the closing zero,
                // 29 in all, well within the buffer.
                char where[64];
                std::snprintf(where, sizeof where, "the read ended at 0x%X",
                              static_cast<unsigned>(outcome.stopped_at));
                keeper_.compare_made({controller, side, false, 0, 0, where});
                return;
            }
            show_comparison(controller, side, Config_window(window.begin(), window.end()), reference);
        });
    // can_read_controller has checked this before, but a transfer may have begun while the file
    // dialog was open.
    if (!started)
        box_.show(Message_kind::plain, "A transfer is running: compare once it has ended.");
}

void Visit_commands::compare_files() {
    const std::optional<QString> first = choose_file(QStringLiteral("Compare the file"));
    if (!first)
        return;
    const std::optional<QString> second = choose_file(QStringLiteral("with the file"));
    if (!second)
        return;
    const Compare_side left{Compare_side::Kind::file, native(*first)};
    const Compare_side right{Compare_side::Kind::file, native(*second)};
    const std::optional<Config_window> a = load_reference(*first);
    // The second file is loaded only if the first one was, so the user gets one message and not
    // two.
    const std::optional<Config_window> b = a ? load_reference(*second) : std::nullopt;
    if (!a || !b) {
        keeper_.compare_made({left, right, false, 0, 0, "a file could not be loaded"});
        return;
    }
    show_comparison(left, right, *a, *b);
}

void Visit_commands::show_comparison(const Compare_side& left, const Compare_side& right,
                                     const Config_window& a, const Config_window& b) {
    // Added to the position in the windows, so that differences are shown at controller addresses:
    // position 0 is the window's first address.
    const std::uint32_t base = configuration_window.first_start();
    const std::vector<Differing_range> ranges = differing_ranges(a, b, base);
    // Made at the first comparison and used again for later ones, each replacing the text of the
    // one before.
    if (!compare_window_)
        compare_window_ = std::make_unique<Compare_win>(&form_);
    const std::string heading = compare_side_text(left) + "\n" + compare_side_text(right);
    compare_window_->show_comparison(
        qt_text(heading), qt_text(comparison_text(a, b, base, column_name(left), column_name(right))));
    keeper_.compare_made({left, right, true, static_cast<std::uint32_t>(ranges.size()),
                          differing_bytes(ranges), std::string()});
}

QString Visit_commands::proposed_report_file() const {
    const QString folder = user_folder(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(qt_text(report_file_name(log_time_now(), keeper_.port_name())));
}

void Visit_commands::browse_report_file() {
    // The dialog opens at the file now in the field. If it is cancelled, the field keeps its text.
    const QFileInfo current(ReportDialog->file->text());
    ReportFileDialog->setDirectory(current.absolutePath());
    ReportFileDialog->selectFile(current.fileName());
    if (const std::optional<QString> chosen = form_.run_dialog(*ReportFileDialog))
        ReportDialog->file->setText(QDir::toNativeSeparators(*chosen));
}

void Visit_commands::service_report() {
    Tini_file& ini = service_.ini;
    ReportDialog->technician->setText(kept_text(ini.ReadString(report_section, "technician", "")));
    ReportDialog->site->setText(kept_text(ini.ReadString(report_section, "site", "")));
    // Proposed afresh each time, since the name is made from the current time and port.
    ReportDialog->file->setText(QDir::toNativeSeparators(proposed_report_file()));
    if (!run_report_(*ReportDialog))
        return;
    const QString technician = ReportDialog->technician->text().trimmed();
    const QString site = ReportDialog->site->text().trimmed();
    // Kept for the next visit.
    ini.WriteString(report_section, "technician", technician.toUtf8().toStdString());
    ini.WriteString(report_section, "site", site.toUtf8().toStdString());
    const QString file = QDir::fromNativeSeparators(ReportDialog->file->text().trimmed());
    // A long visit takes a moment to lay out as pages.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string error =
        keeper_.write_report(file, technician.toUtf8().toStdString(), site.toUtf8().toStdString());
    // Each override needs its restore, and it comes before the error box so that the box does not
    // show the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!error.empty()) {
        box_.show(Message_kind::error, "The service report could not be written: " + error);
        return;
    }
    keeper_.show_note(QStringLiteral("Report: ") + QFileInfo(file).fileName(),
                      QDir::toNativeSeparators(file));
}

} // namespace ovex

#include "moc_Visit_commands.cpp"
