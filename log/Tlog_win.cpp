/*
 * Runs the terminal window: a frame pane above a text pane, a row of check boxes and an optional
 * log on disk. Pane lines come in through append_log_line, append_text_line and note, and meet in
 * append, which adds the time if asked and hands the line to log_line. The log's session_ is
 * created by start_logging, on a click, a line or a timer tick, and dropped when the box is
 * unchecked or a write fails. Messages to the user go through tell, which leaves them to the event
 * loop.
 */
#include "log/Tlog_win.h"

#include "app/Window_placement.h"

#include "log/File_dialog_run.h"
#include "log/Quiet_scroll_bar.h"
#include "log/Shown_text.h"
#include "log/Trace_pane.h"
#include "signals/File_names.h"
#include "signals/Messages.h"
#include "signals/Qt_file_name.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

namespace ovex {

namespace {

const std::string section = "log_win";

QFont pixel_font(const char* family, int pixels, QFont::StyleHint hint) {
    QFont font(family);
    // A size in pixels does not grow with the screen's logical DPI, and so matches the boxes,
    // whose places are fixed pixel rectangles.
    font.setPixelSize(pixels);
    // The hint guides the choice of a substitute where the family is not installed.
    font.setStyleHint(hint);
    return font;
}

QString catalogue_text(std::uint16_t index) {
    const std::string_view text = msg_text(index);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Text from the controller is ANSI and ends at its first zero, as it did in the line buffer. What the code
// page makes of it may still hold controls or line separators (a UTF-8 or Latin-1 locale): they show
// escaped, as the trace escapes the bytes.
QString pane_text(std::string_view bytes) {
    // Without a zero, find returns npos and substr keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    const QString text = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
               c.category() == QChar::Separator_Paragraph;
    });
    return plain ? text : QString::fromStdString(escaped_utf8_controls(text.toStdString()));
}

QPlainTextEdit* make_pane(QWidget* parent, const char* name, const QRect& place) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(name);
    pane->setGeometry(place);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    keep_quiet_scroll_bars(*pane);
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

Log_time log_time_of(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

bool show_folder(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

// The log pane gets 60 percent of the height below the boxes, and the text pane the rest less a
// pixel above and below. At 702 by 659 the log is 376 high (627 * 0.6, cut to a whole number), the
// text pane starts at 409 and is 249 high. In a window too low for them the heights become 0 and
// not negative.
Log_layout log_layout(int client_width, int client_height) {
    constexpr int log_top = 32;
    const int log_height = std::max(0, static_cast<int>((client_height - log_top) * 0.6));
    const int txt_top = log_top + log_height + 1;
    const int txt_height = std::max(0, client_height - txt_top - 1);
    return {QRect(0, log_top, client_width, log_height), QRect(0, txt_top, client_width, txt_height)};
}

Tlog_win::Tlog_win(Log_settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings), run_dialog_(run_file_dialog),
      open_folder_(show_folder) {
    setObjectName("log_win");
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("Terminal");
    setFont(pixel_font("Tahoma", 11, QFont::SansSerif));
    // FormCreate passes this size as the default for a missing Width or Height. The pane
    // rectangles below last only until FormCanResize lays the panes out.
    setGeometry(0, 0, 702, 659);

    log = make_pane(this, "log", QRect(0, 32, 699, 402));
    log->setFont(pixel_font("Courier New", 11, QFont::TypeWriter));
    txt = make_pane(this, "txt", QRect(0, 432, 699, 217));
    log_lines_ = new Trace_pane(*log, pane_line_limit, pane_trim_lines);
    txt_lines_ = new Trace_pane(*txt, pane_line_limit, pane_trim_lines);

    psat_txt = make_box(this, "psat_txt", "Txt", QRect(8, 8, 58, 17));
    psat_txt->setChecked(true);
    psat_hex = make_box(this, "psat_hex", "Hex", QRect(72, 9, 66, 17));
    psat_hlavicky = make_box(this, "psat_hlavicky", "Headers", QRect(144, 9, 89, 17));
    jen_prijem = make_box(this, "jen_prijem", "Receive Only", QRect(239, 9, 97, 17));
    StandardOFF = make_box(this, "StandardOFF", "Standard OFF", QRect(342, 9, 97, 17));
    time_stamps = make_box(this, "time_stamps", "Time", QRect(445, 9, 56, 17));
    log_file = make_box(this, "log_file", "Log to file", QRect(507, 9, 90, 17));

    // FormCreate sets the state and caption of boxes, so they must exist by now.
    FormCreate(settings);
    // The place the user last gave the window, newer than any the described keys hold.
    if (place_memory_.restore())
        placed_by_settings_ = true;
    // A hidden window gets its resize event only when it is about to be shown, so the panes are
    // laid out here for the size just restored.
    FormCanResize(width(), height());

    time_stamps->setChecked(settings.ReadInteger(section, "time_stamps", 0) != 0);
    log_file->setChecked(settings.ReadInteger(section, "log_file", 0) != 0);
    // clicked is emitted for the user's click and not for setChecked, so unchecking the box in
    // log_file_failed does not run log_fileClick.
    connect(time_stamps, &QCheckBox::clicked, this, &Tlog_win::time_stampsClick);
    connect(log_file, &QCheckBox::clicked, this, &Tlog_win::log_fileClick);
    for (QPlainTextEdit* pane : {log, txt}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint& place) {
            // pane_menu leaves the menu to its caller. exec returns after the chosen action has
            // run, and the menu is deleted then.
            const std::unique_ptr<QMenu> menu(pane_menu(pane));
            // A scroll area reports the place in the coordinates of its viewport, not of the pane
            // with its frame.
            menu->exec(pane->viewport()->mapToGlobal(place));
        });
    }
    // A log checked in the settings starts with the first line or the first flush, once the port is bound.
    flush_timer_.setInterval(log_flush_ms);
    connect(&flush_timer_, &QTimer::timeout, this, &Tlog_win::flush_log);
    if (log_file->isChecked())
        flush_timer_.start();
}

Tlog_win::~Tlog_win() {
    place_memory_.remember();
    // Stopped by hand for the sake of the time: the session's own destructor has no clock and
    // would stamp the stop line with the time its file was opened.
    if (session_ != nullptr)
        session_->stop(log_time_of(QDateTime::currentDateTime()));
}

void Tlog_win::FormCreate(Log_settings& settings) {
    // The smallest 32-bit number stands for a missing key. Zero or a negative number would not do,
    // since a screen left of or above the main one has negative coordinates.
    constexpr std::int32_t no_place = std::numeric_limits<std::int32_t>::min();
    const int top = settings.ReadInteger(section, "Top", no_place);
    const int left = settings.ReadInteger(section, "Left", no_place);
    const int width = settings.ReadInteger(section, "Width", this->width());
    const int height = settings.ReadInteger(section, "Height", this->height());
    // A place off every screen (or numbers no window ever had) would put the window where no one can take
    // hold of it: the window keeps its own place and size then.
    const std::optional<QRect> stored = top != no_place && left != no_place
                                            ? usable_place({left, top, width, height}, available_screens())
                                            : std::nullopt;
    if (stored) {
        move(stored->topLeft());
        resize(stored->size());
    } else if (plausible_size(width, height)) {
        // Without a usable place, a plausible stored size still applies, at the place the window
        // already has.
        resize(width, height);
    }
    const bool maximised = settings.ReadBool(section, "InitMax", isMaximized());
    placed_by_settings_ = maximised || stored.has_value();
    // Set after move and resize, so that a maximised window has the stored rectangle to go back
    // to.
    setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);

    psat_txt->setChecked(settings.ReadInteger(section, "psat_txt", 1) != 0);
    psat_hex->setChecked(settings.ReadInteger(section, "psat_hex", 0) != 0);
    psat_hlavicky->setChecked(settings.ReadInteger(section, "psat_hlavicky", 0) != 0);
    jen_prijem->setChecked(settings.ReadInteger(section, "jen_prijem", 1) != 0);

    // The captions given in the constructor are replaced by those of the message catalogue.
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
    const QString text = pane_text(line);
    // The pane and the log file get the same text here; only note passes two different ones.
    append(*log_lines_, Log_pane::frames, text, text);
}

void Tlog_win::append_text_line(std::string_view text) {
    const QString line = pane_text(text);
    append(*txt_lines_, Log_pane::text, line, line);
}

// Notes are read as UTF-8, not in the code page. Only the pane shows note_prefix: the log gets the
// bare line and marks it with a tag of its own.
void Tlog_win::note(std::string_view text) {
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    append(*txt_lines_, Log_pane::notes, line, QString::fromLatin1(note_prefix) + line);
}

// Goes to the log file alone: no pane shows the text, and with the box unchecked it is dropped.
void Tlog_win::record(std::string_view text) {
    if (log_file->isChecked())
        log_line(QDateTime::currentDateTime(), Log_pane::notes,
                 QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The clock is read only when a box asks for it, so with both off a line costs what it always did.
void Tlog_win::append(Trace_pane& pane, Log_pane which, const QString& line, const QString& shown) {
    const bool stamped = time_stamps->isChecked();
    const bool logging = log_file->isChecked();
    if (!stamped && !logging) {
        pane.append(shown);
        return;
    }
    // One reading of the clock serves both, so the pane and the file show the same moment for a
    // line.
    const QDateTime now = QDateTime::currentDateTime();
    // A failure in here does not keep the line from its pane: the message is only queued, and the
    // append below still runs.
    if (logging)
        log_line(now, which, line);
    pane.append(stamped ? now.time().toString(QStringLiteral("hh:mm:ss.zzz ")) + shown : shown);
}

void Tlog_win::log_line(const QDateTime& now, Log_pane which, const QString& line) {
    if (session_ == nullptr)
        start_logging(now);
    // Tested again because start_logging drops the session when no folder takes the file. The user
    // has been told by then, and the line goes to the pane alone.
    if (session_ != nullptr &&
        !session_->write(log_time_of(now), port_name(), which, line.toUtf8().toStdString()))
        log_file_failed(session_->error());
}

// Asked again for every logged line, which is how Session_log::write notices another port and
// changes files. Without a port_ function the name is empty, and the file is called "no-port".
std::string Tlog_win::port_name() const {
    return port_ ? port_() : std::string();
}

void Tlog_win::time_stampsClick(bool checked) {
    settings_.WriteInteger(section, "time_stamps", checked ? 1 : 0);
}

void Tlog_win::log_fileClick(bool checked) {
    settings_.WriteInteger(section, "log_file", checked ? 1 : 0);
    if (checked) {
        start_logging(QDateTime::currentDateTime());
        return;
    }
    // The timer stops before the session goes, since a tick that finds no session starts a new
    // one.
    flush_timer_.stop();
    if (session_ == nullptr)
        return;
    const bool stopped = session_->stop(log_time_of(QDateTime::currentDateTime()));
    // Copied before reset destroys the session that holds the text.
    const std::string why = session_->error();
    session_.reset();
    if (!stopped)
        tell(Message_kind::error, why);
}

void Tlog_win::start_logging(const QDateTime& now) {
    session_ = std::make_unique<Session_log>(log_folders());
    session_->set_program("OVEX terminal " OVEX_PROGRAM_VERSION);
    // After a failure session_ is null, as log_file_failed has reset it; nothing past this block
    // may run then.
    if (!session_->start(log_time_of(now), port_name())) {
        log_file_failed(session_->error());
        return;
    }
    flush_timer_.start();
}

void Tlog_win::flush_log() {
    // Reached when the box was checked in the settings and no line has come yet: the first tick
    // opens the log, so the file has its start line even if the controller stays silent.
    if (session_ == nullptr) {
        start_logging(QDateTime::currentDateTime());
        return;
    }
    if (!session_->flush())
        log_file_failed(session_->error());
}

// Unlike flush_log, this never starts a log; it only writes out what an existing session has
// gathered.
void Tlog_win::flush_log_file() {
    if (session_ != nullptr && !session_->flush())
        log_file_failed(session_->error());
}

// Logging ends at once and the box is unchecked before the user is told, so the lines that keep coming
// while the message shows neither wait nor ask again. why is a copy: it often comes from the session that
// ends here.
void Tlog_win::log_file_failed(std::string why) {
    session_.reset();
    flush_timer_.stop();
    log_file->setChecked(false);
    // Stored as off too, so the next start of the program does not try the same folders again
    // until the user checks the box.
    settings_.WriteInteger(section, "log_file", 0);
    tell(Message_kind::error, why + "\n\nLogging to file is off.");
}

// Told once the current tick has finished: a modal box inside the trace would run ticks within it.
void Tlog_win::tell(Message_kind kind, const std::string& text) {
    // The lambda holds its own copy of the text, as the caller's string may be gone when it runs.
    // With this window as the context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, kind, text] {
            // Looked at when the message is due, not when it is queued. Without a box the message
            // goes to the error output.
            if (box_ != nullptr)
                box_->show(kind, text);
            else
                std::fprintf(stderr, "ovex-terminal: %s\n", text.c_str());
        },
        Qt::QueuedConnection);
}

std::vector<std::filesystem::path> Tlog_win::log_folders() const {
    return settings_.log_folders();
}

std::filesystem::path Tlog_win::log_folder() const {
    // A running log may have fallen back to a later folder, so its own file tells the place better
    // than the list does.
    if (session_ != nullptr && session_->running())
        return session_->file().parent_path();
    // With no log running, the first folder that exists or can be made, and is writable, is taken.
    // Merely asking can therefore create a folder. The outcome of create_directories is not looked
    // at, as the tests below decide.
    for (const std::filesystem::path& folder : log_folders()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (std::filesystem::is_directory(folder, error) && QFileInfo(qt_file_name(folder)).isWritable())
            return folder;
    }
    return {};
}

void Tlog_win::open_log_folder() {
    const std::filesystem::path folder = log_folder();
    // An empty path means that no candidate passed, so the message lists each one that was tried.
    if (folder.empty()) {
        std::string tried;
        for (const std::filesystem::path& candidate : log_folders())
            tried += "\n" + utf8_text(candidate);
        tell(Message_kind::error, "No folder for the log files could be made:" + tried);
        return;
    }
    if (!open_folder_(qt_file_name(folder)))
        tell(Message_kind::error, "Could not open the folder " + utf8_text(folder));
}

std::filesystem::path Tlog_win::log_file_path() const {
    return session_ != nullptr && session_->running() ? session_->file() : std::filesystem::path();
}

QMenu* Tlog_win::pane_menu(QPlainTextEdit* pane) {
    // The standard menu belongs to whoever asked for it, and this method passes that duty on to
    // its caller.
    QMenu* menu = pane->createStandardContextMenu();
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save As..."));
    save->setObjectName("save_as");
    connect(save, &QAction::triggered, this, [this, pane] { save_pane(pane); });
    QAction* clear = menu->addAction(QStringLiteral("Clear"));
    clear->setObjectName("clear");
    // Empties the pane only; the lines already logged stay in the file.
    connect(clear, &QAction::triggered, pane, &QPlainTextEdit::clear);
    return menu;
}

void Tlog_win::save_pane(QPlainTextEdit* pane) {
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    // Added to a name typed without an ending.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(pane == log ? QStringLiteral("terminal-frames.txt")
                                  : QStringLiteral("terminal-text.txt"));
    // No value means that no file was chosen, and nothing is written.
    const std::optional<QString> chosen = run_dialog_(dialog);
    if (!chosen)
        return;
    QString text = pane->toPlainText();
    // toPlainText puts a line break between lines but none after the last, so one is added. An
    // empty pane gives an empty file.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    // QSaveFile writes to a temporary file and puts it in place of the chosen one at commit. If
    // any of the three steps below fails, a file that was there before keeps its content.
    QSaveFile file(*chosen);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        tell(Message_kind::error, "Could not write " + QDir::toNativeSeparators(*chosen).toStdString() +
                                      "\n(" + file.errorString().toStdString() + ")");
}

void Tlog_win::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The event carries the new size, and both panes are laid out again from it.
    FormCanResize(event->size().width(), event->size().height());
}

void Tlog_win::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; it lives until the program ends.
    event->accept();
    hide();
}

void Tlog_win::hideEvent(QHideEvent* event) {
    // closeEvent comes through here by way of hide(), so closing the window also stores its place.
    // The destructor does the same for a window still open at the end.
    place_memory_.remember();
    QWidget::hideEvent(event);
}

} // namespace ovex
