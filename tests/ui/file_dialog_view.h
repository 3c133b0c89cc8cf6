#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStringList>

#include <chrono>

namespace ovex::test {

// The filter captions as the dialog shows them in its file type box.
inline QStringList shown_filters(const QFileDialog& dialog) {
    QStringList shown;
    if (const auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int index = 0; index < box->count(); ++index)
            shown << box->itemText(index);
    }
    return shown;
}

// The names the dialog lists in folder with its current filter, once the folder has been read and name
// appears among them, or whatever it lists when the limit passes.
inline QStringList listed_files(QFileDialog& dialog, const QString& folder, const QString& name,
                                std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    dialog.setDirectory(folder);
    auto* model = dialog.findChild<QFileSystemModel*>();
    QStringList names;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        names.clear();
        if (model == nullptr)
            break;
        const QModelIndex root = model->index(folder);
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
    } while (!names.contains(name) && std::chrono::steady_clock::now() < deadline);
    names.sort();
    return names;
}

} // namespace ovex::test
