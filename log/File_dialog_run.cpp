#include "log/File_dialog_run.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace ovex {

namespace {

// Return in a path's suggestion list reaches the path field, which accepts the dialog; the list, which
// holds the focus for that field, is not told.
void close_suggestions(const QFileDialog& dialog) {
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* list = completer->popup(); list != nullptr && list->isVisible())
            list->hide();
    }
}

} // namespace

std::optional<QString> run_file_dialog(QFileDialog& dialog) {
    const int answer = dialog.exec();
    close_suggestions(dialog);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace ovex
