#include "log/File_dialog_run.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>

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

// A hidden dialog kept watching the folders it had listed and read every file that changed there: during a
// firmware write from a folder that a log grows in, that was a third of the program's work. It watches
// only while it is shown. Watching again does not list the folders once more, so the shown folder is
// rooted anew: what changed while the dialog was hidden is listed.
void watch_folders(QFileDialog& dialog, bool watch) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return;
    model->setOption(QFileSystemModel::DontWatchForChanges, !watch);
    if (watch) {
        const QString shown = model->rootPath();
        model->setRootPath(QString());
        model->setRootPath(shown);
    }
}

} // namespace

std::optional<QString> run_file_dialog(QFileDialog& dialog) {
    watch_folders(dialog, true);
    const int answer = dialog.exec();
    watch_folders(dialog, false);
    close_suggestions(dialog);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace ovex
