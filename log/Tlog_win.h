#pragma once

#include "log/Log_settings.h"
#include "log/Trace_log.h"

#include <QRect>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;

namespace ovex {

// The terminal window: a line per traced frame in the upper pane, the controller's text in the lower one,
// and the check boxes that shape the frame lines. Closing it only hides it; tracing goes on.
class Tlog_win : public QWidget, public Log_panes {
    Q_OBJECT

public:
    // Each pane keeps its newest pane_line_limit lines: when it holds pane_trim_lines more, the oldest go.
    static constexpr int pane_line_limit = 20000;
    static constexpr int pane_trim_lines = 1000;

    // Placement and options come from the section "log_win" of settings; nothing is written back.
    explicit Tlog_win(Log_settings& settings, QWidget* parent = nullptr);

    // What the link traces into; it appends to this window's panes.
    Frame_trace& frame_trace() { return trace_; }

    Trace_options trace_options() const override;
    void append_log_line(std::string_view line) override;
    void append_text_line(std::string_view text) override;

    QPlainTextEdit* log = nullptr;
    QPlainTextEdit* txt = nullptr;
    QCheckBox* psat_txt = nullptr;
    QCheckBox* psat_hex = nullptr;
    QCheckBox* psat_hlavicky = nullptr;
    QCheckBox* jen_prijem = nullptr;
    QCheckBox* StandardOFF = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(Log_settings& settings);
    void FormCanResize(int client_width, int client_height);

    Trace_log trace_{*this};
};

// The panes' rule for a client area: the frame pane takes 60 % below the check boxes, the text pane the rest.
struct Log_layout {
    QRect log;
    QRect txt;
};
Log_layout log_layout(int client_width, int client_height);

} // namespace ovex
