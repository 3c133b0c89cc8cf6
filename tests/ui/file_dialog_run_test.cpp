// A file dialog run modally: hidden, it leaves its folder alone; shown again, it lists what changed there
// in between, and what changes while it is shown.
#include "log/File_dialog_run.h"
#include "tests/ui/file_dialog_view.h"
#include "tests/ui/modal_answer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace ovex::test {
namespace {

void make_file(const QDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1");
}

// Shows the dialog and gives the names it lists in folder once wanted appears among them (or whatever it
// lists when the limit passes); made, when given, is created while the dialog is shown.
QStringList listed_while_shown(QFileDialog& dialog, const QDir& folder, const QString& wanted,
                               const QString& made = QString()) {
    QStringList names;
    Modal_answer<QFileDialog> answer([&](QFileDialog& shown) {
        if (!made.isEmpty())
            make_file(folder, made);
        names = listed_files(shown, folder.absolutePath(), wanted);
        shown.reject();
    });
    EXPECT_FALSE(run_file_dialog(dialog).has_value());
    EXPECT_TRUE(answer.answered());
    return names;
}

TEST(File_dialog_run, a_hidden_dialog_reads_nothing_of_its_folder_and_lists_its_changes_when_shown_again) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    make_file(folder, QStringLiteral("first.hex"));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder.absolutePath());
    EXPECT_EQ(listed_while_shown(dialog, folder, QStringLiteral("first.hex")), QStringList{"first.hex"});

    // A log growing beside the firmware while the dialog is hidden: the dialog does not look.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    int changes = 0;
    QObject::connect(model, &QFileSystemModel::rowsInserted, [&] { ++changes; });
    QObject::connect(model, &QFileSystemModel::dataChanged, [&] { ++changes; });
    make_file(folder, QStringLiteral("grown.log"));
    QFile grown(folder.filePath(QStringLiteral("first.hex")));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("22");
    grown.close();
    // A watching dialog takes such a change within a few milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(changes, 0);

    // Shown again, it lists what came while it was hidden and follows what comes while it is shown.
    const QStringList again =
        listed_while_shown(dialog, folder, QStringLiteral("shown.hex"), QStringLiteral("shown.hex"));
    EXPECT_EQ(again, (QStringList{"first.hex", "grown.log", "shown.hex"}));
}

TEST(File_dialog_run, a_file_chosen_before_the_dialog_is_shown_stays_chosen) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder.absolutePath());
    make_file(folder, QStringLiteral("miv.hex"));
    EXPECT_EQ(listed_while_shown(dialog, folder, QStringLiteral("miv.hex")), QStringList{"miv.hex"});
    dialog.selectFile(QStringLiteral("miv.cfg"));
    QStringList chosen;
    Modal_answer<QFileDialog> answer([&](QFileDialog& shown) {
        chosen = shown.selectedFiles();
        static_cast<QDialog&>(shown).accept(); // as the Open button does
    });
    EXPECT_EQ(run_file_dialog(dialog), folder.filePath(QStringLiteral("miv.cfg")));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(chosen, QStringList{folder.filePath(QStringLiteral("miv.cfg"))});
}

} // namespace
} // namespace ovex::test
