/*
 * Runs the main window's file commands with the dialogs answered by a callback, and judges the
 * files with the SRecord tools, not with the program's own reader. srec_file generates an input,
 * click chooses it for the read button, the program keeps the configuration area as an image, and
 * the write button puts that image into a new file for srec_cmp. The area runs from 0x5000 up to,
 * but not including, 0x9000. Error boxes are recorded in box, so a test can also demand silence.
 */
#include "tests/ui/shell_fixture.h"

#include "support/recording_message_box.h"
#include "tests/flash/run_tool.h"
#include "tests/ui/file_dialog_view.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace ovex::test {
namespace {

namespace fs = std::filesystem;

struct Dialog_settings {
    bool operator==(const Dialog_settings&) const = default;
    QString default_suffix;
    QStringList filters;
    QString proposed;
};

// The proposed name comes back as the dialog's first selected file. The folder is cut off, as it
// differs from run to run, and with nothing selected the name is empty.
Dialog_settings settings_of(const QFileDialog& dialog) {
    const QStringList selected = dialog.selectedFiles();
    return {dialog.defaultSuffix(), shown_filters(dialog),
            selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName()};
}

// The main window with a recording box in place of the program's message boxes.
class Config_file : public Shell_test {
protected:
    void SetUp() override {
        start();
        // Bound before any command runs, so an error is recorded at once and no modal box waits
        // for a click.
        globals->box.bind(&box);
    }

    // The dialogs are answered here: each answer is the file chosen, or nothing for Cancel. Gives the
    // dialog's settings as they were when it was shown.
    Dialog_settings run_with(const std::function<void()>& command, std::optional<fs::path> file) {
        Dialog_settings seen;
        int shown = 0;
        // The settings are read inside the runner because the next command may change them.
        // Counting the calls catches a command that opens no dialog, or more than one. The lambda
        // refers to locals of run_with, so it is good only until run_with returns; a later command
        // needs a runner of its own.
        form().set_dialog_runner([&](QFileDialog& dialog) -> std::optional<QString> {
            ++shown;
            seen = settings_of(dialog);
            if (!file)
                return std::nullopt;
            return QString::fromStdString(file->string());
        });
        command();
        EXPECT_EQ(shown, 1);
        return seen;
    }
    Dialog_settings click(QPushButton* button, std::optional<fs::path> file) {
        return run_with([button] { QTest::mouseClick(button, Qt::LeftButton); }, std::move(file));
    }
    // Answers with Cancel, so looking at a dialog neither reads nor writes a file.
    Dialog_settings look_at(QAction* action) {
        return run_with([action] { action->trigger(); }, std::nullopt);
    }

    // The arguments go to srec_cat in the order given, so several -generate groups end up joined
    // in one file. Addresses are half open: 0x5000 0x5010 makes sixteen bytes.
    fs::path srec_file(const std::string& name, const std::vector<std::string>& generate) {
        const fs::path file = dir / name;
        std::vector<std::string> argv{"srec_cat"};
        argv.insert(argv.end(), generate.begin(), generate.end());
        argv.insert(argv.end(), {"-o", file.string(), "-motorola"});
        EXPECT_EQ(run_tool(argv), 0);
        return file;
    }

    Recording_message_box box;
};

// The ten data bytes repeat with a period that does not divide 16 or 256, so a block stored at a
// place shifted by that much would not compare equal.
TEST_F(Config_file, a_file_read_and_written_back_holds_the_same_bytes_of_the_configuration_area) {
    // The configuration area in full, and records outside it that the read must leave out.
    const fs::path in =
        srec_file("in.miv1", {"-generate", "0x5000",    "0x9000",    "-repeat-data", "1",         "2",
                              "3",         "5",         "8",         "13",           "21",        "34",
                              "55",        "89",        "-generate", "0x4000",       "0x4010",    "-constant",
                              "0x11",      "-generate", "0x9100",    "0x9110",       "-constant", "0x22"});
    const fs::path out = dir / "out.miv1";
    const Dialog_settings read = click(form().config_cti_soubor, in);
    EXPECT_EQ(read.default_suffix, "miv1");
    EXPECT_EQ(read.filters, QStringList{"*.miv1"});
    EXPECT_EQ(read.proposed, "*.miv1");
    const Dialog_settings written = click(form().config_pis_soubor, out);
    EXPECT_EQ(written.default_suffix, "miv1");
    EXPECT_EQ(written.filters, QStringList{"*.miv1"});
    EXPECT_EQ(written.proposed, "*.miv1");
    EXPECT_TRUE(box.shown.empty());

    ASSERT_TRUE(fs::exists(out));
    // srec_cmp exits 0 only when both hold the same bytes at the same addresses.
    EXPECT_EQ(run_tool({"srec_cmp", in.string(), "-crop", "0x5000", "0x9000", out.string()}), 0);
    // Uncropped, the input still holds the sixteen bytes at 0x4000 and at 0x9100. Equal files
    // would mean that the read let them through.
    EXPECT_NE(run_tool({"srec_cmp", in.string(), out.string()}), 0) << "the bytes outside were taken";
}

TEST_F(Config_file, reading_clears_the_image_first) {
    const fs::path full = srec_file("full.miv1", {"-generate", "0x5000", "0x9000", "-constant", "0x5A"});
    const fs::path part = srec_file("part.miv1", {"-generate", "0x6000", "0x6010", "-constant", "0x33"});
    const fs::path out = dir / "out.miv1";
    click(form().config_cti_soubor, full);
    click(form().config_cti_soubor, part);
    click(form().config_pis_soubor, out);
    // Expects 0xFF everywhere but in the sixteen bytes at 0x6000. A leftover 0x5A would show that
    // the second file was laid over the first, and a missing 0xFF that the write covers less than
    // the whole area.
    const fs::path expected = srec_file("expected.miv1", {"-generate", "0x5000", "0x9000", "-constant",
                                                          "0xFF", "-exclude", "0x6000", "0x6010", "-generate",
                                                          "0x6000", "0x6010", "-constant", "0x33"});
    EXPECT_EQ(run_tool({"srec_cmp", expected.string(), out.string()}), 0);
}

TEST_F(Config_file, an_unwritable_target_says_so_and_leaves_nothing) {
    const fs::path gone = dir / "gone";
    const fs::path target = gone / "out.miv1";
    fs::create_directory(gone);
    fs::remove(gone); // the folder went away while the dialog was open
    click(form().config_pis_soubor, target);
    // Compares the whole list, so a second box or one of another kind fails as well.
    EXPECT_EQ(box.shown, (std::vector<Recording_message_box::Shown>{
                             {Message_kind::error, "File write error occurred!"}}));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Config_file, a_cancelled_dialog_does_nothing) {
    const fs::path out = dir / "out.miv1";
    click(form().config_pis_soubor, std::nullopt);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(box.shown.empty());
}

// "All Files (*.*)" lists a firmware file named without a dot too (on Linux "*.*" alone would not), under
// the same caption; the configuration filter still lists only its own files.
TEST_F(Config_file, all_files_lists_every_file_and_keeps_its_caption) {
    for (const char* name : {"firmware", "fw.hex", "saved.miv1"})
        write_file(dir / name, "x");
    const QString folder = QString::fromStdString(dir.path().string());
    QStringList all;
    QStringList shown;
    QStringList configurations;
    form().set_dialog_runner([&](QFileDialog& dialog) -> std::optional<QString> {
        // The two dialogs are told apart by their suffix: the configuration commands set miv1,
        // while the plain open command starts with none.
        if (dialog.defaultSuffix().isEmpty()) {
            shown = shown_filters(dialog);
            all = listed_files(dialog, folder, QStringLiteral("firmware"));
        } else {
            configurations =
                listed_files(dialog, folder, QStringLiteral("firmware"), std::chrono::milliseconds(300));
        }
        return std::nullopt;
    });
    // Has to come before the configuration read, which leaves its filter and suffix on the open
    // dialog; in the other order this branch would not be reached and both lists would stay empty.
    form().FileOpen1->trigger();
    EXPECT_EQ(shown, QStringList{"All Files (*.*)"});
    EXPECT_EQ(all, (QStringList{"firmware", "fw.hex", "saved.miv1"}));
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    EXPECT_EQ(configurations, QStringList{"saved.miv1"});
}

TEST_F(Config_file, the_dialogs_keep_what_the_last_command_set) {
    const Dialog_settings open_before = look_at(form().FileOpen1);
    const Dialog_settings save_before = look_at(form().FileSave1);
    EXPECT_EQ(open_before.filters, QStringList{"All Files (*.*)"});
    EXPECT_EQ(save_before.filters, QStringList{"All Files (*.*)"});
    EXPECT_EQ(open_before.default_suffix, "");

    // Any valid input will do: what counts is that the read sets the open dialog's filter and
    // suffix, which the plain open command then finds still in place.
    const fs::path in = srec_file("in.miv1", {"-generate", "0x5000", "0x5010", "-constant", "1"});
    click(form().config_cti_soubor, in);
    const Dialog_settings open_after = look_at(form().FileOpen1);
    EXPECT_EQ(open_after.filters, QStringList{"*.miv1"});
    EXPECT_EQ(open_after.default_suffix, "miv1");
    // Reading set only the open dialog.
    EXPECT_EQ(look_at(form().FileSaveAs1).filters, QStringList{"All Files (*.*)"});
}

} // namespace
} // namespace ovex::test
