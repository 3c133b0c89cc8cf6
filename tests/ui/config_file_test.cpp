#include "tests/ui/shell_fixture.h"

#include "support/recording_message_box.h"
#include "tests/flash/run_tool.h"
#include "tests/ui/file_dialog_view.h"
#include "tests/ui/modal_answer.h"

#include "app/User_folder.h"
#include "flash/Block_transfer.h"
#include "flash/Tprogress_win.h"
#include "signals/System_error.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>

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

// Takes the windows of the transfers the window starts, and starts none.
class Window_recorder final : public Block_transfer {
public:
    void mcu_read(const T_segment& windows) override { reads.push_back(windows); }
    void mcu_write(const T_segment& windows) override { writes.push_back(windows); }
    void mcu_verify(const T_segment& windows) override { verifies.push_back(windows); }
    void step() override {}
    void on_read_reply() override {}
    void on_write_reply() override {}
    bool busy() const override { return false; }

    std::vector<T_segment> reads;
    std::vector<T_segment> writes;
    std::vector<T_segment> verifies;
};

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

    // The image's configuration area, as a file would hold it.
    std::string configuration_bytes() {
        return std::string(globals->flash.at(0x5000), globals->flash.at(0x5000) + 0x4000);
    }

    // One error box was shown, with its detail.
    void expect_one_error_box(const std::string& text, const std::string& detail) {
        EXPECT_EQ(box.shown, (std::vector<Recording_message_box::Shown>{{Message_kind::error, text}}));
        EXPECT_EQ(box.details, std::vector<std::string>{detail});
    }

    static std::string native(const fs::path& file) {
        return QDir::toNativeSeparators(QString::fromStdString(file.string())).toStdString();
    }

    Recording_message_box box;
};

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
    EXPECT_EQ(read.filters, (QStringList{"*.miv1", "All Files (*.*)"}));
    EXPECT_EQ(read.proposed, "*.miv1");
    const Dialog_settings written = click(form().config_pis_soubor, out);
    EXPECT_EQ(written.default_suffix, "miv1");
    EXPECT_EQ(written.filters, (QStringList{"*.miv1", "All Files (*.*)"}));
    EXPECT_EQ(written.proposed, "*.miv1");
    EXPECT_TRUE(box.shown.empty());

    ASSERT_TRUE(fs::exists(out));
    // srec_cmp exits 0 only when both hold the same bytes at the same addresses.
    EXPECT_EQ(run_tool({"srec_cmp", in.string(), "-crop", "0x5000", "0x9000", out.string()}), 0);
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
    // Beneath the described text: which file, and the system's reason.
    expect_one_error_box("File write error occurred!", native(target) + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(target));
}

// A configuration file made read-only keeps what it holds, for root too; the box says why beneath its words.
TEST_F(Config_file, a_write_protected_target_is_refused_and_kept) {
    const fs::path target = dir / "kept.miv1";
    write_file(target, "kept");
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    click(form().config_pis_soubor, target);
    expect_one_error_box("File write error occurred!",
                         native(target) + ": " +
                             error_words(std::make_error_code(std::errc::permission_denied)));
    EXPECT_EQ(read_file(target), "kept");
}

// The dialogs start in the user's documents folder, not the program's (the working folder of its Start-menu
// entry, where a standard user cannot save); then each kind of file where the last one of its kind was
// chosen, also after a restart.
TEST_F(Config_file, the_dialogs_start_in_the_documents_folder_then_where_each_kind_was_chosen_last) {
    Window_recorder transfers;
    globals->transfer.bind(&transfers);
    const QString documents = user_folder(QStandardPaths::DocumentsLocation);
    ASSERT_NE(QDir(documents).absolutePath(), QDir::currentPath()) << "the test could not tell them apart";
    QString shown_in;
    const auto folder_shown = [&](QPushButton* button, std::optional<fs::path> file) {
        form().set_dialog_runner([&](QFileDialog& dialog) -> std::optional<QString> {
            shown_in = QDir(dialog.directory()).absolutePath();
            return file ? std::optional<QString>(QString::fromStdString(file->string())) : std::nullopt;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return shown_in;
    };
    const QString at_first = QDir(documents).absolutePath();
    EXPECT_EQ(folder_shown(form().config_pis_soubor, std::nullopt), at_first);
    EXPECT_EQ(folder_shown(form().wr_firmware_btn, std::nullopt), at_first);

    // "Jiří" in the folder's name: the settings keep it whatever the code page.
    const fs::path configurations = dir / "konfigurace Jiří";
    const fs::path firmware = dir / "firmware";
    fs::create_directories(configurations);
    fs::create_directories(firmware);
    folder_shown(form().config_pis_soubor, configurations / "kotel.miv1");
    ASSERT_TRUE(fs::exists(configurations / "kotel.miv1"));
    const fs::path image = srec_file("fw.s19", {"-generate", "0xA000", "0xA100", "-constant", "1"});
    fs::rename(image, firmware / "fw.s19");
    folder_shown(form().verifi_firmware_btn, firmware / "fw.s19");
    EXPECT_EQ(folder_shown(form().config_cti_soubor, std::nullopt),
              QString::fromStdString(configurations.string()));
    EXPECT_EQ(folder_shown(form().wr_firmware_btn, std::nullopt), QString::fromStdString(firmware.string()));

    globals->transfer.bind(&globals->flash_transfer);
    end_program();
    start();
    globals->box.bind(&box);
    EXPECT_EQ(folder_shown(form().config_cti_soubor, std::nullopt),
              QString::fromStdString(configurations.string()));
    EXPECT_EQ(folder_shown(form().verifi_firmware_btn, std::nullopt),
              QString::fromStdString(firmware.string()));
    // A folder that has gone since gives way to the documents folder.
    fs::remove_all(firmware);
    EXPECT_EQ(folder_shown(form().wr_firmware_btn, std::nullopt), at_first);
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

    const fs::path in = srec_file("in.miv1", {"-generate", "0x5000", "0x5010", "-constant", "1"});
    click(form().config_cti_soubor, in);
    const Dialog_settings open_after = look_at(form().FileOpen1);
    // The configuration filter first, chosen, and every file after it, so that "Write firmware" after a
    // configuration command still finds the HEX and S-record files.
    EXPECT_EQ(open_after.filters, (QStringList{"*.miv1", "All Files (*.*)"}));
    EXPECT_EQ(open_after.default_suffix, "miv1");
    // Reading set only the open dialog.
    EXPECT_EQ(look_at(form().FileSaveAs1).filters, QStringList{"All Files (*.*)"});
}

// After a firmware load the image holds no configuration; "Zapis do MIV" used to write it all the same,
// erasing the controller's configuration, and said "Configuration written".
TEST_F(Config_file, writing_a_configuration_the_image_does_not_hold_is_refused) {
    const auto refused = [&] {
        box.shown.clear();
        box.details.clear();
        QTest::mouseClick(form().config_pis_miv, Qt::LeftButton);
        return !globals->service.busy();
    };
    // Ended by Cancel at its first block, so that the next command may start.
    const auto cancel = [&] {
        QTest::mouseClick(windows->progress_win.Cancel, Qt::LeftButton);
        for (int tick = 0; tick < 10 && globals->service.busy(); ++tick)
            form().Timer1Timer();
        return !globals->service.busy();
    };
    EXPECT_TRUE(refused()) << "nothing read yet";
    // The captions of the commands that fill it, in the window's language.
    expect_one_error_box("No configuration to write: the image holds no data for 0x5000-0x8FFF.",
                         "Read the configuration from the controller (\"Lesen von MIV\") or from a file "
                         "(\"Lesen von datei\") first. Nothing was written.");

    click(form().config_cti_soubor,
          srec_file("in.miv1", {"-generate", "0x7000", "0x7001", "-constant", "0x42"}));
    EXPECT_FALSE(refused()) << "a configuration with one byte is written";
    EXPECT_TRUE(box.shown.empty());
    ASSERT_TRUE(cancel());

    // A firmware load clears the whole image.
    click(form().verifi_firmware_btn,
          srec_file("fw.s19", {"-generate", "0xA000", "0xA100", "-constant", "0x11"}));
    ASSERT_TRUE(cancel());
    EXPECT_TRUE(refused()) << "after a firmware load";
    EXPECT_EQ(box.shown.size(), 1u);
}

// A file with nothing in 0x5000-0x8FFF used to be taken in silence, leaving the image erased there.
TEST_F(Config_file, a_file_with_no_configuration_is_refused_and_the_image_keeps_what_it_held) {
    click(form().config_cti_soubor,
          srec_file("good.miv1", {"-generate", "0x5000", "0x9000", "-repeat-data", "7", "1", "9"}));
    const std::string held = configuration_bytes();
    ASSERT_TRUE(box.shown.empty());

    const fs::path firmware =
        srec_file("firmware.s19", {"-generate", "0xA000", "0xA400", "-constant", "0x33"});
    click(form().config_cti_soubor, firmware);
    expect_one_error_box("No configuration in " + native(firmware) + ": it holds no data for 0x5000-0x8FFF.",
                         "Nothing was loaded; the image holds what it held before.");
    EXPECT_EQ(configuration_bytes(), held);
    EXPECT_EQ(*globals->flash.at(0xA000), 0xFF) << "nothing of the file was taken";
}

// A file cut in its last line used to leave half of itself in a cleared image, which "Zapis do MIV" then
// wrote over the controller's configuration as if whole. The image keeps what it held; the box says which
// file and line failed.
TEST_F(Config_file, a_file_that_fails_to_load_part_way_leaves_the_image_as_it_was) {
    click(form().config_cti_soubor,
          srec_file("good.miv1", {"-generate", "0x5000", "0x9000", "-repeat-data", "7", "1", "9"}));
    const std::string held = configuration_bytes();
    ASSERT_TRUE(box.shown.empty());

    std::string text =
        read_file(srec_file("other.miv1", {"-generate", "0x5000", "0x9000", "-constant", "0x33"}));
    text.resize(text.size() - 10); // the last line cut short, without its line end
    const fs::path cut = dir / "cut.miv1";
    write_file(cut, text);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    click(form().config_cti_soubor, cut);
    expect_one_error_box("File read error occurred!",
                         native(cut) + ": cannot be read: line " + std::to_string(lines + 1) +
                             ": not an Intel HEX or S-record line, or a damaged one");
    EXPECT_EQ(configuration_bytes(), held);
}

// A backup was replaced in silence: saving over an existing file asks first, in the dialog's own question,
// and No leaves the file as it was.
TEST_F(Config_file, saving_over_an_existing_file_asks_first) {
    click(form().config_cti_soubor,
          srec_file("good.miv1", {"-generate", "0x5000", "0x9000", "-constant", "0x44"}));
    const fs::path backup = dir / "backup.miv1";
    const std::string kept = "S306000050005554\r\n";
    form().set_dialog_runner(TSDIAppForm::run_modal);
    struct Case {
        const char* name;
        fs::path file;
        std::optional<QMessageBox::StandardButton> answer; // none: no question expected
        bool replaced;
    };
    const Case cases[] = {
        {"No", backup, QMessageBox::No, false},
        {"Yes", backup, QMessageBox::Yes, true},
        {"a new name", dir / "new.miv1", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(backup, kept);
        bool asked = false;
        const Modal_answer<QFileDialog> save([&](QFileDialog& dialog) {
            const Modal_answer<QMessageBox> question([&](QMessageBox& shown) {
                asked = true;
                if (QAbstractButton* button = shown.button(c.answer.value_or(QMessageBox::No)))
                    button->click();
            });
            // Typed as the user types it; the Save button runs the dialog's own accept, which asks.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(c.file.string()));
            static_cast<QDialog&>(dialog).accept();
            // Still open after No: the user gives up.
            if (dialog.isVisible())
                dialog.reject();
        });
        QTest::mouseClick(form().config_pis_soubor, Qt::LeftButton);
        EXPECT_TRUE(save.answered());
        EXPECT_EQ(asked, c.answer.has_value());
        EXPECT_EQ(read_file(c.file) != kept, c.replaced);
        EXPECT_TRUE(box.shown.empty());
    }
    EXPECT_TRUE(form().SaveDialog->testOption(QFileDialog::DontConfirmOverwrite))
        << "Save and Save As write nothing, so they ask nothing";
}

// A firmware file with nothing in 0xA000-0x3FFFF used to start a write of 0xA000-0xA2FE erased.
TEST_F(Config_file, a_firmware_file_with_no_firmware_is_never_written) {
    Window_recorder transfers;
    globals->transfer.bind(&transfers);
    click(form().config_cti_soubor,
          srec_file("good.miv1", {"-generate", "0x5000", "0x9000", "-constant", "5"}));
    const std::string held = configuration_bytes();

    const fs::path configuration =
        srec_file("config.s19", {"-generate", "0x5000", "0x5100", "-constant", "1"});
    click(form().wr_firmware_btn, configuration);
    EXPECT_TRUE(transfers.writes.empty());
    expect_one_error_box("No firmware in " + native(configuration) + ": it holds no data for 0xA000-0x3FFFF.",
                         "Nothing was written; the image holds what it held before.");
    EXPECT_EQ(configuration_bytes(), held);
    globals->transfer.bind(&globals->flash_transfer);
}

// The erased tail after the last used page stops at the end of the firmware area; a file that reached it
// used to have 0x40000-0x402FE written too.
TEST_F(Config_file, firmware_writes_and_verifies_end_at_the_end_of_the_firmware_area) {
    Window_recorder transfers;
    globals->transfer.bind(&transfers);
    struct Case {
        const char* last_record; // 16 bytes from there
        std::uint32_t length;
    };
    const Case cases[] = {{"0x3FFF0", 0x36000}, {"0x3FD00", 0x35FFF}, {"0x20000", 0x162FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_record);
        transfers.writes.clear();
        transfers.verifies.clear();
        const std::uint32_t end = static_cast<std::uint32_t>(std::stoul(c.last_record, nullptr, 16)) + 16;
        char end_text[16];
        std::snprintf(end_text, sizeof end_text, "0x%X", end);
        const fs::path file = srec_file("fw.s19", {"-generate", "0xA000", "0xA010", "-constant", "1",
                                                   "-generate", c.last_record, end_text, "-constant", "2"});
        click(form().wr_firmware_btn, file);
        click(form().verifi_firmware_btn, file);
        ASSERT_EQ(transfers.writes.size(), 1u);
        ASSERT_EQ(transfers.verifies.size(), 1u);
        EXPECT_EQ(transfers.writes[0].first_start(), 0xA000u);
        EXPECT_EQ(transfers.writes[0].first_length(), c.length);
        EXPECT_EQ(transfers.verifies[0].first_length(), c.length);
    }
    EXPECT_TRUE(box.shown.empty());
    globals->transfer.bind(&globals->flash_transfer);
}

} // namespace
} // namespace ovex::test
