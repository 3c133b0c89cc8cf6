#include "log/Pane_layout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace ovex {

Pane_layout::Pane_layout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void Pane_layout::documentChanged(int from, int removed, int added) {
    const QTextDocument& text = *document();
    // Lines added after the last one: the change begins with the separator that ends the line before, which
    // keeps its text. The plain layout is told of the new lines alone (never of none: an empty new line is
    // the one character of its separator).
    const bool appended = removed == 0 && added > 0 && from + added == text.characterCount() - 1 &&
                          text.characterAt(from) == QChar::ParagraphSeparator;
    if (appended) {
        QPlainTextDocumentLayout::documentChanged(from + 1, 0, std::max(1, added - 1));
        return;
    }
    // Characters removed and none added: only the line at from now holds other text.
    if (added == 0 && removed > 0) {
        QPlainTextDocumentLayout::documentChanged(from, 0, 1);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
}

// The new document takes over the settings the pane gave its first one, which goes with the change.
void use_pane_layout(QPlainTextEdit& pane) {
    const QTextDocument& first = *pane.document();
    auto* document = new QTextDocument(&pane);
    document->setDocumentLayout(new Pane_layout(document));
    document->documentLayout()->setPaintDevice(pane.viewport());
    document->setDefaultFont(first.defaultFont());
    document->setDefaultTextOption(first.defaultTextOption());
    document->setDocumentMargin(first.documentMargin());
    document->setUndoRedoEnabled(first.isUndoRedoEnabled());
    pane.setDocument(document);
}

} // namespace ovex

#include "moc_Pane_layout.cpp"
