#pragma once

#include "app/Window_memory.h"
#include "log/Log_settings.h"
#include "log/Message_box.h"
#include "log/Program_notes.h"
#include "log/Session_log.h"
#include "log/Trace_log.h"

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QDateTime;
class QFileDialog;
class QMenu;
class QPlainTextEdit;

namespace ovex {

class Trace_pane;

// The terminal window: a line per traced frame in the upper pane, the controller's text in the lower one,
// and the check boxes that shape the frame lines. Closing it only hides it; tracing goes on. The program's
// own lines go to the lower pane too, each after note_prefix, so they are never taken for the controller's.
class Tlog_win : public QWidget, public Log_panes, public Program_notes {
    Q_OBJECT

public:
    // Each pane keeps its newest pane_line_limit lines: past pane_trim_lines more, the oldest go, just after
    // the tick that added the line that went past.
    static constexpr int pane_line_limit = 20000;
    static constexpr int pane_trim_lines = 1000;

    // How often gathered log-file lines are handed to the system: a crash loses less than a second.
    static constexpr int log_flush_ms = 250;

    static constexpr const char* note_prefix = "ovex: ";

    // Placement and options come from the section "log_win" of settings, which the window never writes
    // but for the "Time" and "Log to file" boxes, when the user clicks them. Where the user moved the
    // window is kept in the section "terminal_win", read after "log_win". settings must outlive the window.
    explicit Tlog_win(Log_settings& settings, QWidget* parent = nullptr);
    // Ends the log file with its stop line, and keeps the window's place.
    ~Tlog_win() override;

    // What the link traces into; it appends to this window's panes.
    Frame_trace& frame_trace() { return trace_; }

    Trace_options trace_options() const override;
    void append_log_line(std::string_view line) override;
    void append_text_line(std::string_view text) override;
    void note(std::string_view text) override;
    void record(std::string_view text) override;

    QPlainTextEdit* log = nullptr;
    QPlainTextEdit* txt = nullptr;
    QCheckBox* psat_txt = nullptr;
    QCheckBox* psat_hex = nullptr;
    QCheckBox* psat_hlavicky = nullptr;
    QCheckBox* jen_prijem = nullptr;
    QCheckBox* StandardOFF = nullptr;
    QCheckBox* time_stamps = nullptr;
    QCheckBox* log_file = nullptr;

    // The settings file gave the window its place (or maximised it).
    bool placed_by_settings() const { return placed_by_settings_; }
    // Where the user puts the window, kept in "terminal_win": written when it is closed and at the end.
    Window_memory& place_memory() { return place_memory_; }

    // The port the log file names; none bound: "no-port".
    void set_port_source(std::function<std::string()> port) { port_ = std::move(port); }
    // Where the window says that a log file or a saved pane failed. Must outlive the window.
    void set_message_box(Message_box* box) { box_ = box; }
    // Shows a save dialog as it is set up and gives the chosen file, or nothing when it was cancelled.
    using Dialog_runner = std::function<std::optional<QString>(QFileDialog&)>;
    void set_dialog_runner(Dialog_runner runner) { run_dialog_ = std::move(runner); }
    // Shows a folder to the user; false when that failed.
    using Folder_opener = std::function<bool(const QString&)>;
    void set_folder_opener(Folder_opener opener) { open_folder_ = std::move(opener); }

    // Where log files go, in order of preference, as the settings give them: "logs" beside a settings file
    // beside the program, then the user's log folder.
    std::vector<std::filesystem::path> log_folders() const;
    // The folder the log files are in now, or would go to; empty when none can be made.
    std::filesystem::path log_folder() const;
    // Shows log_folder() to the user, or says why it cannot.
    void open_log_folder();
    // The log file being written; empty while logging is off.
    std::filesystem::path log_file_path() const;
    // Hands the lines gathered for the log file to the system now, not at the next flush.
    void flush_log_file();

    // A pane's context menu: the text box's own commands, "Save As..." and "Clear". The caller owns it.
    QMenu* pane_menu(QPlainTextEdit* pane);
    // Writes every line of the pane to a file the user chooses.
    void save_pane(QPlainTextEdit* pane);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate(Log_settings& settings);
    void FormCanResize(int client_width, int client_height);

    // shown is what the pane gets; the log file gets line.
    void append(Trace_pane& pane, Log_pane which, const QString& line, const QString& shown);
    void log_line(const QDateTime& now, Log_pane which, const QString& line);
    void log_fileClick(bool checked);
    void time_stampsClick(bool checked);
    void start_logging(const QDateTime& now);
    void log_file_failed(std::string why);
    void flush_log();
    void tell(Message_kind kind, const std::string& text);
    std::string port_name() const;

    Trace_log trace_{*this};
    // What adds the lines of log and txt; each belongs to its pane.
    Trace_pane* log_lines_ = nullptr;
    Trace_pane* txt_lines_ = nullptr;
    Log_settings& settings_;
    std::unique_ptr<Session_log> session_;
    QTimer flush_timer_;
    std::function<std::string()> port_;
    Message_box* box_ = nullptr;
    Dialog_runner run_dialog_;
    Folder_opener open_folder_;
    bool placed_by_settings_ = false;
    Window_memory place_memory_{*this, settings_, "terminal_win"};
};

// The panes' rule for a client area: the frame pane takes 60 % below the check boxes, the text pane the rest.
struct Log_layout {
    QRect log;
    QRect txt;
};
Log_layout log_layout(int client_width, int client_height);

} // namespace ovex
