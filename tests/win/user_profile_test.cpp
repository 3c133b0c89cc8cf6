// The Windows program as a technician whose user profile is named with letters outside ASCII has it: Czech
// letters (all in code page 1250), or Cyrillic ones (none of them in it). Run under Wine with OVEX_PROFILE
// naming the profile (C:\users\<name>: USERPROFILE, and its AppData\Local: LOCALAPPDATA) and
// LANG=cs_CZ.UTF-8, which gives the process code page 1250. The program is taken as installed under Program
// Files, so its settings and logs go to the user's own folder; every file the technician keeps is chosen
// there. The controller is the native simulator on COM7.
#include "app/Report_dialog.h"
#include "app/Settings_location.h"
#include "app/Trend_win.h"
#include "app/User_folder.h"
#include "signals/TconfEdit.h"
#include "support/recording_message_box.h"
#include "support/tick_until.h"
#include "tests/ui/shell_fixture.h"
#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace ovex::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path wide_variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

// Made, written and read through the system's wide calls, so that nothing here but the program depends on
// the code page.
void write_wide(const fs::path& file, const std::string& content) {
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD written = 0;
    WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(out);
    ASSERT_EQ(written, content.size());
}

std::string read_wide(const fs::path& file) {
    HANDLE in = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return {};
    std::string content;
    char chunk[1 << 16];
    DWORD got = 0;
    while (ReadFile(in, chunk, sizeof chunk, &got, nullptr) && got > 0)
        content.append(chunk, got);
    CloseHandle(in);
    return content;
}

bool present(const fs::path& file) {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string shown(const fs::path& path) {
    return QString::fromStdWString(path.native()).toStdString();
}

QString qt(const fs::path& path) {
    return QString::fromStdWString(path.native());
}

class User_profile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1250u) << "the test needs LANG=cs_CZ.UTF-8";
        const std::wstring name = wide_variable(L"OVEX_PROFILE").native();
        ASSERT_TRUE(std::any_of(name.begin(), name.end(), [](wchar_t c) { return c > 0x7F; }))
            << "OVEX_PROFILE names the profile with letters outside ASCII: " << shown(name);
        // As Windows sets them for a user of that name. Wine sets them from its own profile when a process
        // starts, and keeps one for all the processes of its server.
        profile = fs::path(L"C:\\users") / name;
        local = profile / L"AppData" / L"Local";
        fs::create_directories(local);
        _wputenv((L"USERPROFILE=" + profile.native()).c_str());
        _wputenv((L"LOCALAPPDATA=" + local.native()).c_str());
        std::error_code ignored;
        fs::remove_all(own_folder(), ignored);
        fs::remove(local / L"ovex-terminal.INI", ignored);
        fs::remove_all(local / L"logs", ignored);
        work = profile / L"Servis soubory";
        fs::remove_all(work, ignored);
        fs::create_directories(work);
    }

    void TearDown() override {
        end_program();
        std::error_code ignored;
        fs::remove_all(work, ignored);
        fs::remove_all(own_folder(), ignored);
    }

    fs::path own_folder() const { return local / L"OVEX terminal"; }
    fs::path user_settings() const { return own_folder() / L"ovex-terminal.INI"; }

    // The program as the installer puts it: in Program Files, which it never writes.
    Settings_place installed_place() const {
        Settings_environment environment = system_settings_environment();
        const fs::path program_files = wide_variable(L"ProgramFiles");
        EXPECT_FALSE(program_files.empty());
        environment.program = program_files / L"OVEX terminal" / L"ovex-terminal.exe";
        return find_settings(environment, Settings_access::read_write);
    }

    void start_program() {
        globals = std::make_unique<Global_objects>(installed_place());
        windows = std::make_unique<Program_windows>(*globals);
        // After the windows, which bind their own boxes.
        globals->box.bind(&box);
        form().Timer1.stop();
        form().set_dialog_runner([this](QFileDialog& dialog) {
            dialog_folders.push_back(QDir(dialog.directory()).absolutePath());
            return chosen_file;
        });
        windows->log_win.set_message_box(&box);
    }

    // The port as the technician picks it; the link takes it on its next step.
    void use_com7() { globals->service.ini.WriteString("com", "com", "COM7"); }

    void end_program() {
        windows.reset();
        globals.reset();
    }

    TSDIAppForm& form() { return windows->SDIAppForm; }

    // One tick of the service timer, then the rest of its 10 ms for the line and the window.
    void tick() {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        form().Timer1Timer();
        QCoreApplication::processEvents();
        std::this_thread::sleep_until(next);
    }

    bool tick_until(const std::function<bool()>& done, int max_ticks = 3000) {
        return test::tick_until([this] { tick(); }, done, max_ticks);
    }

    bool connected() { return form().stav_portu->text() == "COM7 open  MIV-SIM 1.0"; }

    void run_command(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(globals->service.busy()) << "started by the click";
        ASSERT_TRUE(tick_until([&] { return !globals->service.busy(); }, 6000));
    }

    std::string boxes() const {
        std::string text;
        for (const auto& one : box.shown)
            text += one.text + "\n";
        return text;
    }

    fs::path profile;
    fs::path local;
    fs::path work;
    Sim_peer peer;
    Recording_message_box box;
    std::unique_ptr<Global_objects> globals;
    std::unique_ptr<Program_windows> windows;
    std::optional<QString> chosen_file;
    // Where each dialog started.
    QStringList dialog_folders;
};

// The old place (LOCALAPPDATA itself, the logs beside it) is moved into the user's own folder; what the run
// changes is there at the next start, the file's own bytes in code page 1250 kept.
TEST_F(User_profile, SettingsInTheUsersFolderAreKeptAcrossARestart) {
    const std::string czech_1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";
    write_wide(local / L"ovex-terminal.INI", "[com]\r\ncom=COM7\r\n[extra]\r\nname=" + czech_1250 + "\r\n");
    fs::create_directories(local / L"logs");
    write_wide(local / L"logs" / L"ovex-2026-12-15-COM7.log", "monday\n");

    start_program();
    EXPECT_EQ(globals->service.ini.path(), user_settings()) << shown(globals->service.ini.path());
    EXPECT_FALSE(present(local / L"ovex-terminal.INI")) << "moved";
    EXPECT_EQ(read_wide(own_folder() / L"logs" / L"ovex-2026-12-15-COM7.log"), "monday\n");
    EXPECT_EQ(globals->service.ini.ReadString("com", "com", ""), "COM7");
    EXPECT_EQ(form().StatusBar->currentMessage(), "Settings: " + qt(user_settings()))
        << "the user's folder named whole";
    ASSERT_TRUE(form().nemecke_texty->isChecked());
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    end_program();

    const std::string written = read_wide(user_settings());
    EXPECT_NE(written.find("nemecky=0"), std::string::npos) << written;
    EXPECT_NE(written.find("name=" + czech_1250), std::string::npos) << "kept byte for byte: " << written;
    start_program();
    EXPECT_FALSE(form().nemecke_texty->isChecked()) << "read back at the next start";
    EXPECT_EQ(globals->service.ini.ReadString("extra", "name", ""), czech_1250);
}

// The log file in the user's own folder, its lines as the terminal window showed them, file names with the
// profile's letters in UTF-8.
TEST_F(User_profile, TheLogFileIsWrittenInTheUsersFolder) {
    ASSERT_TRUE(peer.started()) << peer.why();
    start_program();
    use_com7();
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(form().stav_portu->text());
    QTest::mouseClick(windows->log_win.log_file, Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_TRUE(windows->log_win.log_file->isChecked());
    const std::string record = "Firmware write, file " + shown(work / L"fw.hex") + ", port COM7: ok";
    windows->log_win.record(record);
    ASSERT_TRUE(windows->log_win.log_file->isChecked()) << boxes();
    const fs::path file = windows->log_win.log_file_path();
    end_program();

    EXPECT_EQ(file, own_folder() / L"logs" /
                        ("ovex-" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "-COM7.log"))
        << shown(file);
    const std::string log = read_wide(file);
    EXPECT_NE(log.find(" COM7 === Logging started\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" COM7 ovex " + record + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" COM7 === Logging stopped\n"), std::string::npos) << log;
    EXPECT_TRUE(box.shown.empty()) << boxes();
}

// The rows of signal blocks taken in follow the header. (Wine takes the documents and pictures folders that
// the dialogs propose from its own profile, not from the variables.)
TEST_F(User_profile, SignalsAreRecordedToACsvFileInTheUsersFolder) {
    ASSERT_TRUE(peer.started()) << peer.why();
    start_program();
    use_com7();
    // Signals are polled while the window is shown.
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    const fs::path csv = work / L"měření.csv";
    chosen_file = qt(csv);
    form().RecordSignals1->trigger();
    ASSERT_TRUE(form().RecordSignals1->isChecked()) << boxes();
    ASSERT_TRUE(tick_until([&] { return form().recorder.rows() >= 2; }))
        << form().recorder.rows() << " rows; " << qPrintable(form().stav_portu->text());
    form().RecordSignals1->trigger();
    const std::string text = read_wide(csv);
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << text.substr(0, 40);
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << "the header and two rows at least: " << text;
    EXPECT_TRUE(box.shown.empty()) << boxes();
}

TEST_F(User_profile, TheTrendImageIsSavedInTheUsersFolder) {
    start_program();
    auto* trend = dynamic_cast<Trend_win*>(windows->trend_win.get());
    ASSERT_NE(trend, nullptr);
    const fs::path image = work / L"trend žluťoučký.png";
    EXPECT_TRUE(trend->save_image(qt(image)));
    EXPECT_TRUE(read_wide(image).starts_with("\x89PNG")) << shown(image);
    EXPECT_TRUE(box.shown.empty()) << boxes();
}

TEST_F(User_profile, AConfigurationIsSavedAndLoadedAsMiv1) {
    start_program();
    Bytes known(0x4000);
    for (std::size_t i = 0; i < known.size(); ++i)
        known[i] = static_cast<std::uint8_t>(i * 5 + 1);
    std::copy(known.begin(), known.end(), globals->flash.at(0x5000));
    const fs::path file = work / L"konfigurace kůň.miv1";
    chosen_file = qt(file);
    QTest::mouseClick(form().config_pis_soubor, Qt::LeftButton);
    const std::string saved = read_wide(file);
    ASSERT_TRUE(saved.starts_with("S3")) << "saved as S-records: " << boxes();

    globals->flash.clear();
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    EXPECT_EQ(Bytes(globals->flash.at(0x5000), globals->flash.at(0x9000)), known) << boxes();
    EXPECT_TRUE(box.shown.empty()) << boxes();

    // The first dialog started in the user's documents folder, not the program's; the next where the file
    // was saved, also after a restart, whatever letters the folder's name holds.
    end_program();
    start_program();
    QTest::mouseClick(form().config_cti_soubor, Qt::LeftButton);
    const QString documents = QDir(user_folder(QStandardPaths::DocumentsLocation)).absolutePath();
    const QString saved_in = QDir(qt(work)).absolutePath();
    EXPECT_EQ(dialog_folders, (QStringList{documents, saved_in, saved_in}))
        << qPrintable(dialog_folders.join("|"));
    EXPECT_NE(documents, QDir::currentPath());
}

// A HEX file from the user's folder goes to the controller and verifies.
TEST_F(User_profile, AHexFileIsWrittenToTheController) {
    ASSERT_TRUE(peer.started()) << peer.why();
    const char* firmware = std::getenv("OVEX_WINE_FIRMWARE");
    ASSERT_NE(firmware, nullptr) << "set by scripts/test_windows.sh: a firmware file made by srec_cat";
    const fs::path hex = work / L"firmware žluťoučký.hex";
    write_wide(hex, read_file(fs::path(L"Z:\\") / fs::path(firmware).relative_path()));
    ASSERT_FALSE(read_wide(hex).empty());
    start_program();
    use_com7();
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(form().stav_portu->text());
    chosen_file = qt(hex);
    run_command(form().wr_firmware_btn);
    EXPECT_TRUE(box.shown.empty()) << boxes();
    run_command(form().verifi_firmware_btn);
    EXPECT_TRUE(box.shown.empty()) << "the controller holds the file: " << boxes();
    EXPECT_TRUE(form().transfer_message->text().startsWith("Firmware verified"))
        << qPrintable(form().transfer_message->text());
}

// A configuration read whole is kept in the user's own folder at once, and the service report goes, as a PDF
// and an HTML page, to a folder named with the profile's letters.
TEST_F(User_profile, TheBackupAndTheServiceReportAreWrittenInTheUsersFolders) {
    ASSERT_TRUE(peer.started()) << peer.why();
    start_program();
    use_com7();
    ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(form().stav_portu->text());
    run_command(form().config_cti_miv);
    EXPECT_TRUE(box.shown.empty()) << boxes();
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(own_folder() / L"backups"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].filename().wstring().starts_with(L"ovex-config-")) << shown(kept[0]);
    EXPECT_TRUE(read_wide(kept[0]).starts_with("S3")) << shown(kept[0]);

    const fs::path reports = work / L"protokoly žluťoučký";
    fs::create_directories(reports);
    const fs::path pdf = reports / L"servis kůň.pdf";
    const QString technician = QStringLiteral("Jiří Novák");
    form().visit_commands().set_report_runner([&](Report_dialog& dialog) {
        dialog.technician->setText(technician);
        dialog.file->setText(qt(pdf));
        return true;
    });
    form().visit_commands().ServiceReport1->trigger();
    EXPECT_TRUE(box.shown.empty()) << boxes();
    EXPECT_TRUE(read_wide(pdf).starts_with("%PDF-")) << shown(pdf);
    const std::string html = read_wide(reports / L"servis kůň.html");
    EXPECT_NE(html.find("<h2 id=\"configuration\""), std::string::npos) << html.substr(0, 200);
    EXPECT_NE(html.find(technician.toStdString()), std::string::npos);
    EXPECT_NE(html.find(shown(kept[0])), std::string::npos) << "the backup named in the report";
}

} // namespace
} // namespace ovex::test
