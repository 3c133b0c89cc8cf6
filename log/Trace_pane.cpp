#include "log/Trace_pane.h"

#include "log/Pane_layout.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ovex {

namespace {

// Removes the first `lines` lines in one edit. The selection is made by position inside the edit, so the
// cursor does not work out its place on screen on the way (which would lay out every line it passes).
void remove_oldest(QTextDocument& document, int lines) {
    QTextCursor oldest(&document);
    oldest.beginEditBlock();
    oldest.setPosition(document.findBlockByNumber(lines).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    oldest.endEditBlock();
}

} // namespace

Trace_pane::Trace_pane(QPlainTextEdit& pane, int line_limit, int trim_lines)
    : QObject(&pane), pane_(pane), line_limit_(line_limit), trim_lines_(trim_lines) {
    use_pane_layout(pane);
    pane.installEventFilter(this);
}

// The pane follows its newest line only while it was scrolled to the bottom before the line came; the
// lines that come before it has moved there follow too.
void Trace_pane::append(const QString& line) {
    if (!pane_.isVisible()) {
        added_while_hidden_ = true;
    } else if (!follow_due_) {
        const QScrollBar& bar = *pane_.verticalScrollBar();
        if (bar.value() >= bar.maximum()) {
            follow_due_ = true;
            QMetaObject::invokeMethod(this, &Trace_pane::follow, Qt::QueuedConnection);
        }
    }
    insert_at_end(line);
    if (!trim_due_ && pane_.document()->blockCount() - line_limit_ > trim_lines_) {
        trim_due_ = true;
        QMetaObject::invokeMethod(this, &Trace_pane::trim, Qt::QueuedConnection);
    }
}

// Every removal costs the pane a pass over all its lines, so the oldest go a batch at a time: each time the
// pane holds more than trim_lines lines above the limit, down to the limit. Lines that came after the
// crossing stay, as they would have had the batch gone at once.
void Trace_pane::trim() {
    trim_due_ = false;
    QTextDocument& document = *pane_.document();
    const int above = document.blockCount() - line_limit_;
    if (above > trim_lines_)
        remove_oldest(document, above - above % (trim_lines_ + 1));
}

// A new line after the last one, in the caret's formats, as the text box adds it.
void Trace_pane::insert_at_end(const QString& line) {
    QTextDocument& document = *pane_.document();
    const QTextCursor caret = pane_.textCursor();
    QTextCursor end(&document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    if (document.isEmpty())
        end.setCharFormat(caret.charFormat());
    else
        end.insertBlock(caret.blockFormat(), caret.charFormat());
    end.insertText(line);
    end.endEditBlock();
}

void Trace_pane::follow() {
    follow_due_ = false;
    QScrollBar& bar = *pane_.verticalScrollBar();
    bar.setValue(bar.maximum());
}

bool Trace_pane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pane_ && event->type() == QEvent::Show && added_while_hidden_) {
        added_while_hidden_ = false;
        pane_.ensureCursorVisible();
    }
    return false;
}

} // namespace ovex
