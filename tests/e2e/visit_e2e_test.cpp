// The visit on record against the simulated controller: configurations read whole kept as backups (and a
// cut read never), the compare with the controller in a buffer of its own, and the report's configuration
// as first read against as last written.
#include "tests/e2e/program_on_com7.h"

#include "app/Compare_win.h"
#include "app/Visit_commands.h"
#include "flash/Memory_windows.h"
#include "support/recording_notes.h"
#include "tests/link/link_fakes.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace ovex::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t configuration_start = 0x5000;
constexpr std::uint32_t configuration_size = 0x4000;

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        files.push_back(entry.path());
    return files;
}

class Visit_on_com7 : public Program_on_com7 {
protected:
    void SetUp() override {
        Program_on_com7::SetUp();
        // The user's own data folder is the backups' second place: a private one, so no test writes the home.
        const char* data = std::getenv("XDG_DATA_HOME");
        saved_data_home = data != nullptr ? std::optional<std::string>(data) : std::nullopt;
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override {
        Program_on_com7::TearDown();
        if (saved_data_home)
            setenv("XDG_DATA_HOME", saved_data_home->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    void connect_recorded(const std::string& settings = "[com]\ncom=COM7\n") {
        start_shown(trace, settings);
        ASSERT_FALSE(HasFatalFailure());
        globals->notes.bind(&notes);
        ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    }

    void put_configuration(const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), engine.bootloader().memory().begin() + configuration_start);
    }

    void run_to_end() {
        ASSERT_TRUE(tick_until([&] { return !busy(); }));
    }

    // A read that the controller stops answering part way.
    void cut_read(QAction* or_command = nullptr) {
        if (or_command != nullptr)
            or_command->trigger();
        else
            QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
        ASSERT_TRUE(busy());
        ASSERT_TRUE(tick_until([&] { return engine.stats().frames_received > frames_before_cut + 20; }));
        engine.faults().silent = true;
        run_to_end();
        engine.faults().silent = false;
        ASSERT_TRUE(tick_until([&] { return connected(); })) << "the link comes back";
    }

    Bytes image_window() { return globals->service.image_window(configuration_window); }

    std::size_t records_with(const std::string& start) const {
        return static_cast<std::size_t>(
            std::count_if(notes.records.begin(), notes.records.end(),
                          [&](const std::string& line) { return line.starts_with(start); }));
    }

    Recording_trace trace;
    Recording_notes notes;
    std::optional<std::string> saved_data_home;
    std::size_t frames_before_cut = 0;
};

TEST_F(Visit_on_com7, AWholeReadIsKeptOnceAndACutOneNever) {
    connect_recorded();
    const Bytes configuration = firmware_bytes(configuration_size, 5);
    put_configuration(configuration);
    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    run_to_end();
    const std::vector<fs::path> kept = files_in(dir / "backups");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].filename().string().starts_with("ovex-config-")) << kept[0];
    EXPECT_TRUE(kept[0].filename().string().ends_with("-COM7-MIV-SIM_1.0.miv1")) << kept[0];
    // What the backup holds is what the read brought: loaded back, it is the controller's window.
    Recording_message_box quiet;
    T_flash loaded(quiet);
    ASSERT_EQ(load_window(loaded, kept[0], configuration_window).result, Window_load::loaded);
    EXPECT_EQ(Bytes(loaded.at(configuration_start), loaded.at(configuration_start + configuration_size)),
              configuration);
    QLabel* note = form().visit().visit_note;
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text().toStdString(), "Configuration kept: " + kept[0].filename().string());

    frames_before_cut = engine.stats().frames_received;
    cut_read();
    EXPECT_EQ(files_in(dir / "backups").size(), 1u) << "no backup of a cut read";
    EXPECT_EQ(records_with("Configuration kept in "), 1u);
    EXPECT_EQ(records_with("Configuration read, port COM7, 0x5000-0x8FFF: aborted at "), 1u);
}

TEST_F(Visit_on_com7, NoBackupsWhenTheSettingsSaySo) {
    connect_recorded("[com]\ncom=COM7\n[record]\nbackups=0\n");
    put_configuration(firmware_bytes(configuration_size, 6));
    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    run_to_end();
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(fs::exists(dir / "backups"));
    EXPECT_FALSE(fs::exists(dir / "data" / "ovex-terminal" / "backups"));
    EXPECT_EQ(records_with("Configuration kept"), 0u);
    EXPECT_EQ(records_with("Configuration not kept"), 0u);
}

// A backups folder that cannot be made is told once; the reads go on and fill the image all the same.
TEST_F(Visit_on_com7, ABackupThatCannotBeWrittenIsToldOnceAndStopsNothing) {
    fs::create_directories(dir / "data" / "ovex-terminal");
    write_file(dir / "backups", "a file where the folder would be");
    write_file(dir / "data" / "ovex-terminal" / "backups", "and here");
    connect_recorded();
    for (const unsigned seed : {7u, 8u}) {
        const Bytes configuration = firmware_bytes(configuration_size, seed);
        put_configuration(configuration);
        QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
        run_to_end();
        EXPECT_EQ(image_window(), configuration) << "read whole all the same";
    }
    EXPECT_TRUE(box.shown.empty()) << "no box stops the technician";
    EXPECT_EQ(records_with("Configuration not kept: "), 2u);
    const auto told = std::count_if(notes.notes.begin(), notes.notes.end(), [](const std::string& line) {
        return line.starts_with("The configuration read could not be kept as a backup: ");
    });
    EXPECT_EQ(told, 1) << "told once";
    EXPECT_EQ(form().visit().visit_note->text(), "Configuration not kept");
}

// The controller's configuration is read into a buffer of the compare's own: the image keeps what it held,
// the window shows where the two differ, and the next read fills the image as before.
TEST_F(Visit_on_com7, ACompareWithTheControllerLeavesTheImageAndShowsWhereItDiffers) {
    connect_recorded();
    const Bytes image = firmware_bytes(configuration_size, 9);
    std::copy(image.begin(), image.end(), globals->flash.at(configuration_start));
    Bytes controller = image;
    controller[0x10] ^= 0xFF;
    controller[0x2000] ^= 0x01;
    controller[0x2002] ^= 0x01;
    put_configuration(controller);

    form().visit_commands().CompareController1->trigger();
    ASSERT_TRUE(busy()) << (box.shown.empty() ? "" : box.shown[0].text);
    run_ticks(10);
    EXPECT_FALSE(form().config_cti_miv->isEnabled()) << "a read is running";
    run_to_end();
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
    EXPECT_EQ(image_window(), image) << "the image untouched";
    Compare_win* compare = form().visit_commands().compare_window();
    ASSERT_NE(compare, nullptr);
    EXPECT_FALSE(compare->isHidden());
    const QString text = compare->comparison->toPlainText();
    EXPECT_TRUE(text.startsWith("controller COM7 and image differ: 3 bytes in 2 ranges"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n0x5010-0x5010: 1 byte differs\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n0x7000-0x7002: 2 bytes differ\n")) << text.toStdString();
    EXPECT_EQ(records_with("Compare: configuration read, port COM7, 0x5000-0x8FFF: ok, 64 blocks"), 1u);
    EXPECT_EQ(records_with("Compare controller COM7 with image: 3 bytes differ in 2 ranges"), 1u);
    EXPECT_EQ(files_in(dir / "backups").size(), 1u) << "a read whole is kept, whatever it was read for";

    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    run_to_end();
    EXPECT_EQ(image_window(), controller) << "the image's own read after the compare";
}

TEST_F(Visit_on_com7, ACompareWhoseReadIsCutComparesNothingAndKeepsNothing) {
    connect_recorded();
    const Bytes image = firmware_bytes(configuration_size, 10);
    std::copy(image.begin(), image.end(), globals->flash.at(configuration_start));
    put_configuration(firmware_bytes(configuration_size, 11));
    frames_before_cut = engine.stats().frames_received;
    cut_read(form().visit_commands().CompareController1);
    EXPECT_EQ(image_window(), image);
    EXPECT_EQ(form().visit_commands().compare_window(), nullptr) << "nothing to show";
    EXPECT_FALSE(fs::exists(dir / "backups"));
    EXPECT_EQ(records_with("Compare controller COM7 with image: not made: the read ended at 0x"), 1u);
    EXPECT_EQ(records_with("Compare: configuration read, port COM7, 0x5000-0x8FFF: aborted at 0x"), 1u);
}

// The report sets the configuration as first read against the one last written: the ranges the technician
// changed, with their bytes before and after.
TEST_F(Visit_on_com7, TheReportShowsTheConfigurationAsReadAgainstAsWritten) {
    connect_recorded();
    Bytes configuration(configuration_size, 0x40);
    put_configuration(configuration);
    QTest::mouseClick(form().config_cti_miv, Qt::LeftButton);
    run_to_end();
    *globals->flash.at(configuration_start + 0x123) = 0x41;
    QTest::mouseClick(form().config_pis_miv, Qt::LeftButton);
    run_to_end();
    ASSERT_EQ(controller_bytes(configuration_start + 0x123, 1), Bytes{0x41});
    ASSERT_TRUE(tick_until([&] { return form().signal_display.has_both_blocks(); }));
    const std::string html = form().visit().report_html("", "");
    EXPECT_NE(html.find("<td>0x5123-0x5123</td><td>1</td><td>40</td><td>41</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("MIV-SIM 1.0"), std::string::npos);
}

} // namespace
} // namespace ovex::test
