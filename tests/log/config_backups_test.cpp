/*
 * Checks how a 16 KB configuration window is written to a backup file: the file's name, its
 * folder, its contents and what a failed write leaves behind. Most tests build the backups object
 * from log folders inside a temporary directory, keep a generated window and then look at the
 * disk. Contents are judged by parsing the records back into bytes, so the comparison covers the
 * data and not the exact text of a line.
 */
#include "flash/T_srec_line.h"
#include "log/Config_backups.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace ovex {
namespace {

namespace fs = std::filesystem;

constexpr Log_time morning{2026, 12, 16, 9, 5, 3, 42};

std::vector<std::uint8_t> configuration(std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(0x4000);
    // The factor 7 is odd, so the pattern passes through all 256 byte values before it repeats,
    // and two different seeds give windows that differ at every byte.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// The file's S3 records read back into a window of its own.
std::vector<std::uint8_t> read_back(const fs::path& file) {
    // Bytes that no record covers stay 0xFF, so a gap shows up when the caller compares windows.
    std::vector<std::uint8_t> window(0x4000, 0xFF);
    const std::string text = test::read_file(file);
    std::size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos)
            break;
        T_srec_line line;
        EXPECT_TRUE(line.parse(text.substr(start, end - start))) << text.substr(start, end - start);
        EXPECT_EQ(line.kind, '3');
        // The base 0x5000 is taken off to get an index: address 0x5010 with i = 2 lands at 0x12.
        // An address outside the window makes at() throw and so fails the test.
        for (std::uint32_t i = 0; i < line.data_count; ++i)
            window.at(line.address - 0x5000 + i) = line.data()[i];
        start = end + 2;
        ++lines;
    }
    // 0x4000 bytes at 16 per record make 1024 lines, which leaves no room for a header or an end
    // record.
    EXPECT_EQ(lines, 0x4000 / 16);
    return window;
}

TEST(Config_backups, NamesCarryDateTimePortAndControllerAndStayInTheirFolder) {
    const struct {
        std::string port;
        std::string identity;
        std::string name;
    } cases[] = {
        {"COM7", "MIV-SIM 1.0", "ovex-config-2026-12-16-090503-COM7-MIV-SIM_1.0.miv1"},
        {"", "", "ovex-config-2026-12-16-090503-no-port-unknown.miv1"},
        // The controller's text is the controller's: it must never lead the file elsewhere.
        {"COM3", "../../etc/x", "ovex-config-2026-12-16-090503-COM3-.._.._etc_x.miv1"},
        {"COM3", "MIV ŘADA 2.", "ovex-config-2026-12-16-090503-COM3-MIV___ADA_2.miv1"},
        {"COM3", std::string(60, 'A'),
         "ovex-config-2026-12-16-090503-COM3-" + std::string(40, 'A') + ".miv1"},
    };
    // In the fourth case the space and the two UTF-8 bytes of Ř each become an underscore, giving
    // three in a row, and the final dot is dropped. The last case is cut from 60 characters to 40.
    for (const auto& c : cases)
        EXPECT_EQ(Config_backups::file_name(morning, c.port, c.identity), c.name) << c.identity;
}

TEST(Config_backups, TheWindowIsKeptAsS3RecordsBesideTheLogs) {
    test::Temp_dir dir;
    const Config_backups backups({dir / "data" / "logs"});
    EXPECT_EQ(backups.folders(), std::vector<fs::path>{dir / "data" / "backups"});
    const std::vector<std::uint8_t> window = configuration(3);
    const Backup_result kept = backups.keep(window, 0x5000, morning, "COM7", "MIV-SIM 1.0");
    ASSERT_TRUE(kept.written) << kept.error;
    EXPECT_EQ(kept.file, dir / "data" / "backups" / "ovex-config-2026-12-16-090503-COM7-MIV-SIM_1.0.miv1");
    EXPECT_EQ(read_back(kept.file), window);

    // A second read in the same second gets a name of its own; the first file stays.
    const Backup_result second = backups.keep(configuration(4), 0x5000, morning, "COM7", "MIV-SIM 1.0");
    ASSERT_TRUE(second.written) << second.error;
    EXPECT_EQ(second.file.filename(), "ovex-config-2026-12-16-090503-COM7-MIV-SIM_1.0-2.miv1");
    EXPECT_EQ(read_back(kept.file), window);
}

// A folder that cannot be made gives way to the next; with none left the reason comes back, nothing else.
TEST(Config_backups, AFolderThatCannotBeMadeGivesWayAndTheLastFailureSaysWhere) {
    test::Temp_dir dir;
    fs::create_directories(dir / "beside");
    // A plain file already holds the folder's name, so the directory cannot be created there.
    test::write_file(dir / "beside" / "backups", "a file where the folder would be");
    const Config_backups both({dir / "beside" / "logs", dir / "user" / "logs"});
    const Backup_result kept = both.keep(configuration(1), 0x5000, morning, "COM7", "X");
    ASSERT_TRUE(kept.written) << kept.error;
    EXPECT_EQ(kept.file.parent_path(), dir / "user" / "backups");

    const Config_backups blocked({dir / "beside" / "logs"});
    const Backup_result failed = blocked.keep(configuration(1), 0x5000, morning, "COM7", "X");
    EXPECT_FALSE(failed.written);
    EXPECT_NE(failed.error.find((dir / "beside" / "backups").string()), std::string::npos) << failed.error;
    EXPECT_EQ(test::read_file(dir / "beside" / "backups"), "a file where the folder would be");
}

#ifndef _WIN32
// As on a full disk: the write fails part way and no piece of a file is left to be taken for a backup.
TEST(Config_backups, AWriteThatFailsLeavesNoFileAndSaysWhy) {
    test::Temp_dir dir;
    const Config_backups backups({dir / "logs"});
    fs::create_directories(dir / "backups");
    Backup_result failed;
    {
        // 1024 records need far more than 4096 bytes, so the write begins and then fails. The
        // inner scope ends the limit before the checks run.
        const test::File_size_limit limit(4096);
        failed = backups.keep(configuration(1), 0x5000, morning, "COM7", "X");
    }
    EXPECT_FALSE(failed.written);
    EXPECT_NE(failed.error.find("File too large"), std::string::npos) << failed.error;
    EXPECT_TRUE(fs::is_empty(dir / "backups")) << "no part of a file, no temporary";
}
#endif

} // namespace
} // namespace ovex
