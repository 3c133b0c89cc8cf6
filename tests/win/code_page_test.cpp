// The Windows program under a Czech system code page (1250): a settings file in a folder whose name has
// Czech letters, the port list, and the Wi-Fi boxes, which count bytes in that code page. Run with
// LANG=cs_CZ.UTF-8, which gives Wine's processes code page 1250.
#include "support/temp_dir.h"
#include "tests/ui/shell_fixture.h"
#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace ovex::test {
namespace {

// "Jiří" in code page 1250, as the settings file holds it.
const std::string jiri_1250 = "Ji\xF8\xED";

class Czech_code_page : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1250u) << "the test needs LANG=cs_CZ.UTF-8"; }

    // A folder named "Jiří", created with the wide name so that nothing here depends on the code page.
    std::filesystem::path czech_folder() {
        const std::filesystem::path folder = dir.path() / std::filesystem::path(L"Ji\u0159\u00ED");
        std::filesystem::create_directories(folder);
        return folder;
    }

    Temp_dir dir;
};

TEST_F(Czech_code_page, SettingsInAFolderWithCzechLettersAreReadAtStartAndWrittenBackAtExit) {
    // The program's own path comes in the code page, as GetModuleFileNameA gives it.
    const std::string settings = (czech_folder() / "ovex-terminal.INI").string();
    ASSERT_NE(settings.find(jiri_1250), std::string::npos);
    write_file(czech_folder() / "ovex-terminal.INI",
               "[com]\r\ncom=COM7\r\n[extra]\r\nname=" + jiri_1250 + "\r\n");
    {
        Global_objects globals(settings);
        EXPECT_EQ(globals.service.ini.ReadString("com", "com", ""), "COM7");
        EXPECT_EQ(globals.service.ini.ReadString("extra", "name", ""), jiri_1250);
        Program_windows windows(globals);
        windows.SDIAppForm.Timer1.stop();
        windows.SDIAppForm.move(40, 30);
    }
    const std::string written = read_file(czech_folder() / "ovex-terminal.INI");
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
    QTest::keyClicks(&ssid, QString(40, QChar(0x0159)));
    EXPECT_EQ(ssid.text(), QString(33, QChar(0x0159))) << "one byte each in code page 1250";
    EXPECT_EQ(ssid.text().toLocal8Bit(), QByteArray(33, '\xF8'));
}

TEST_F(Czech_windows, ThePortListShowsCom7WithItsDeviceAsTheToolTip) {
    end_program();
    Sim_peer peer;
    ASSERT_TRUE(peer.started()) << peer.why();
    start("[com]\ncom=COM7\n");
    QComboBox& ports = *form().com_number;
    const int index = ports.findText("COM7");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(ports.itemData(index, Qt::ToolTipRole).toString().contains("\\\\.\\COM7"))
        << qPrintable(ports.itemData(index, Qt::ToolTipRole).toString());
}

} // namespace
} // namespace ovex::test
