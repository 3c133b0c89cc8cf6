// The Windows program under a Czech system code page (1250): a settings file in a folder whose name has
// Czech letters, and the Wi-Fi boxes, which count bytes in that code page. Run with
// LANG=cs_CZ.UTF-8, which gives Wine's processes code page 1250.
#include "support/temp_dir.h"
#include "tests/ui/shell_fixture.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace ovex::test {
namespace {

// "Jiří" in code page 1250, as the settings file holds it.
const std::string jiri_1250 = "Ji\xF8\xED";

class Czech_code_page : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1250u) << "the test needs LANG=cs_CZ.UTF-8"; }

    // A folder named "Jiří", made and used through the system's wide calls, so that nothing here but the
    // program depends on the code page.
    std::wstring czech_folder() {
        const std::wstring folder = dir.path().wstring() + L"\\Ji\u0159\u00ED";
        const BOOL made = CreateDirectoryW(folder.c_str(), nullptr);
        EXPECT_TRUE(made || GetLastError() == ERROR_ALREADY_EXISTS)
            << "error " << GetLastError() << " making " << QString::fromStdWString(folder).toStdString();
        return folder;
    }

    static void write_wide(const std::wstring& file, const std::string& content) {
        HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(out);
        ASSERT_EQ(written, content.size());
    }

    static std::string read_wide(const std::wstring& file) {
        HANDLE in =
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE)
            return {};
        std::string content(1 << 16, '\0');
        DWORD got = 0;
        ReadFile(in, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
        CloseHandle(in);
        content.resize(got);
        return content;
    }

    Temp_dir dir;
};

TEST_F(Czech_code_page, SettingsInAFolderWithCzechLettersAreReadAtStartAndWrittenBackAtExit) {
    // The program's own path comes whole, as GetModuleFileNameW gives it.
    const std::wstring file = czech_folder() + L"\\ovex-terminal.INI";
    write_wide(file, "[com]\r\ncom=COM7\r\n[extra]\r\nname=" + jiri_1250 + "\r\n");
    {
        Global_objects globals{std::filesystem::path(file)};
        EXPECT_EQ(globals.service.ini.ReadString("com", "com", ""), "COM7");
        EXPECT_EQ(globals.service.ini.ReadString("extra", "name", ""), jiri_1250);
        Program_windows windows(globals);
        windows.SDIAppForm.Timer1.stop();
        windows.SDIAppForm.move(40, 30);
    }
    const std::string written = read_wide(file);
    EXPECT_NE(written.find("com=COM7"), std::string::npos) << written;
    EXPECT_NE(written.find("name=" + jiri_1250), std::string::npos) << "kept byte for byte: " << written;
    EXPECT_NE(written.find("[main_win]"), std::string::npos) << "written at exit: " << written;
}

class Czech_windows : public Shell_test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1250u) << "the test needs LANG=cs_CZ.UTF-8";
        start("[com]\ncom=COM7\n");
    }
    void TearDown() override { end_program(); }
};

TEST_F(Czech_windows, TheWifiNameTakesThirtyThreeCzechLettersAsOneByteEach) {
    QLineEdit& ssid = *form().wifi_SSID;
    ssid.clear();
    // Typed one key at a time; QTest's own typing knows only ASCII.
    for (int typed = 0; typed < 40; ++typed) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0159)));
        QCoreApplication::sendEvent(&ssid, &key);
    }
    EXPECT_EQ(ssid.text(), QString(33, QChar(0x0159))) << "one byte each in code page 1250";
    EXPECT_EQ(ssid.text().toLocal8Bit(), QByteArray(33, '\xF8'));
}

} // namespace
} // namespace ovex::test
