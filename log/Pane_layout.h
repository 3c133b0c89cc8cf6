#pragma once

#include <QPlainTextDocumentLayout>

class QPlainTextEdit;

namespace ovex {

// A trace pane's document layout: the plain text layout, told of each change by the lines it really
// changed. The document reports a line added at the end as a change from the end of the line before (where
// the new line's separator goes), and the plain layout would throw that line's layout away and make it
// again; here it keeps it, so each traced line is laid out once. A removal leaves one line changed, the one
// at its start; the plain layout would also drop the layouts of as many lines after it as characters went.
class Pane_layout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit Pane_layout(QTextDocument* document);

protected:
    void documentChanged(int from, int removed, int added) override;
};

// Gives the pane, before it holds text, a document of its own laid out by Pane_layout, with the settings
// of the one it had (font, text options, undo).
void use_pane_layout(QPlainTextEdit& pane);

} // namespace ovex
