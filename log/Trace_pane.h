#pragma once

#include <QObject>

class QPlainTextEdit;
class QString;

namespace ovex {

// Adds traced lines at the end of a pane, as the text box's own append does, without moving the user's
// caret or selection, and keeps the pane's newest lines. What the technician sees is the same; the work is
// laid out differently. Each line is laid out once (the pane gets its own document layout). A pane that
// follows its newest line is moved to the bottom once, just after the tick that added the lines, however
// many there were, instead of moving its picture up once a line inside the tick. And the oldest lines go
// just after the tick that went past the limit, exactly those the limit would have taken line by line:
// a removal makes the document compact its text now and then, a copy of all it holds, which would
// otherwise hold up the tick's frames.
class Trace_pane final : public QObject {
public:
    // The pane must be empty; it is given its own document, and this object ends with it. Past
    // line_limit + trim_lines lines, the oldest go, leaving the newest line_limit.
    Trace_pane(QPlainTextEdit& pane, int line_limit, int trim_lines);

    void append(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insert_at_end(const QString& line);
    void follow();
    void trim();

    QPlainTextEdit& pane_;
    const int line_limit_;
    const int trim_lines_;
    bool follow_due_ = false;
    bool trim_due_ = false;
    // As the text box does: lines added while it was hidden bring the caret into view when it is shown.
    bool added_while_hidden_ = false;
};

} // namespace ovex
