/*
 * Checks the session log through the files it leaves in a temporary directory: line format, file
 * names, moving from one file to the next, buffering, the size limit and failures. A session is
 * started with a time and a port, takes writes that each bring their own time and port, and ends
 * by stop or by destruction. The log has no clock of its own in these tests, so every expected
 * stamp follows from the times passed in. Text may wait in memory, so files are read only after a
 * flush, a stop, a destruction or a step that is known to write.
 */
#include "log/Session_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace ovex {
namespace {

// A disk that is always full, where the system has one.
#ifdef _WIN32
constexpr bool may_have_dev_full = false;
#else
// This says only that the device may be there; the full disk test still looks for it at run time
// and skips without it.
constexpr bool may_have_dev_full = true;
#endif

constexpr Log_time morning{2026, 12, 16, 9, 5, 3, 42};

// Year and month are fixed and the day defaults to that of the morning constant, so a test passes
// a day only when it wants to cross midnight.
Log_time at(int hour, int minute, int second, int millisecond, int day = 16) {
    return {2026, 12, day, hour, minute, second, millisecond};
}

// getline drops the newline, and a final newline adds no empty entry. A carriage return would stay
// in the string and break the exact comparisons.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Members are initialised in the order they are declared, so dir must stay ahead of the two paths
// built from it. Neither folder is created here: some tests rely on the log making them, others
// put a file in their place first.
class Session_log_file : public testing::Test {
protected:
    // An empty folder argument stands for the first choice, logs; only tests of the fallback pass
    // another.
    std::vector<std::string> file_lines(const std::string& name, const std::filesystem::path& folder = {}) {
        return lines_of(test::read_file((folder.empty() ? logs : folder) / name));
    }

    test::Temp_dir dir;
    const std::filesystem::path logs = dir / "logs";
    const std::filesystem::path fallback = dir / "data" / "logs";
};

TEST(Session_log_names, StampsAndFileNamesSortAndStayInTheirFolder) {
    EXPECT_EQ(log_stamp(morning), "2026-12-16 09:05:03.042");
    EXPECT_EQ(log_stamp(at(23, 59, 59, 999)), "2026-12-16 23:59:59.999");

    // Each unsuitable character becomes one underscore, dots included: the six characters of
    // "../../" give six underscores, and the four before COM3 in the device path give four. Long
    // port names are cut to 32 characters.
    const struct {
        std::string port;
        std::string name;
    } cases[] = {
        {"COM7", "ovex-2026-12-16-COM7.log"},
        {"COM12", "ovex-2026-12-16-COM12.log"},
        {"", "ovex-2026-12-16-no-port.log"},
        // A hand-edited settings file must not lead the log elsewhere.
        {"../../etc/passwd", "ovex-2026-12-16-______etc_passwd.log"},
        {"\\\\.\\COM3", "ovex-2026-12-16-____COM3.log"},
        {"C:/x", "ovex-2026-12-16-C__x.log"},
        {std::string(100, 'A'), "ovex-2026-12-16-" + std::string(32, 'A') + ".log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log_file_name(morning, c.port), c.name) << c.port;

    // Days sort as text.
    EXPECT_LT(log_file_name(at(0, 0, 0, 0, 9), "COM7"), log_file_name(at(0, 0, 0, 0, 10), "COM7"));
    EXPECT_EQ(log_file_name({2027, 1, 2, 0, 0, 0, 0}, "COM7"), "ovex-2027-01-02-COM7.log");
}

TEST_F(Session_log_file, LinesCarryStampAndPortBetweenStartAndStop) {
    {
        Session_log log({logs, fallback});
        ASSERT_TRUE(log.start(morning, "COM7")) << log.error();
        EXPECT_EQ(log.file(), logs / "ovex-2026-12-16-COM7.log");
        EXPECT_TRUE(log.write(at(9, 5, 3, 50), "COM7", Log_pane::frames, "--> 28 93     <P_PING> "));
        EXPECT_TRUE(log.write(at(9, 5, 4, 1), "COM7", Log_pane::text, "OK"));
        // An empty text is still a line of its own, with the stamp, port and tag followed by a
        // trailing space.
        EXPECT_TRUE(log.write(at(9, 5, 4, 2), "COM7", Log_pane::text, ""));
        // The program's own line says so, even when it reads like the controller's.
        EXPECT_TRUE(log.write(at(9, 5, 4, 3), "COM7", Log_pane::notes, "Verify: OK, 6911 bytes compared"));
        EXPECT_TRUE(log.stop(at(9, 5, 5, 0)));
        EXPECT_FALSE(log.running());
    }
    // A second session of the same day and port goes on in the same file.
    {
        Session_log log({logs, fallback});
        // Starting again must append to the existing file. The destructor is given no time, so its
        // stop line carries the stamp of the start.
        ASSERT_TRUE(log.start(at(10, 0, 0, 0), "COM7"));
        // Ending without stop still leaves the stop line.
    }
    EXPECT_EQ(file_lines("ovex-2026-12-16-COM7.log"),
              (std::vector<std::string>{
                  "2026-12-16 09:05:03.042 COM7 === Logging started",
                  "2026-12-16 09:05:03.050 COM7 --> 28 93     <P_PING> ",
                  "2026-12-16 09:05:04.001 COM7 txt OK",
                  "2026-12-16 09:05:04.002 COM7 txt ",
                  "2026-12-16 09:05:04.003 COM7 ovex Verify: OK, 6911 bytes compared",
                  "2026-12-16 09:05:05.000 COM7 === Logging stopped",
                  "2026-12-16 10:00:00.000 COM7 === Logging started",
                  "2026-12-16 10:00:00.000 COM7 === Logging stopped",
              }));
    // The fallback is not even created as long as the first folder works.
    EXPECT_FALSE(std::filesystem::exists(fallback));
}

// Each write is one line of the file, starting with its stamp: line ends, terminal escapes and the line
// and paragraph separators a text brings show escaped, in the controller's text and in the program's own
// lines alike (a record names a file, whose name may hold anything).
TEST_F(Session_log_file, EveryLineStartsWithItsStampWhateverItsTextHolds) {
    {
        Session_log log({logs});
        ASSERT_TRUE(log.start(morning, "COM7")) << log.error();
        // The text begins with a line break followed by what looks like a complete stamped line.
        // Unless the break is escaped, a reader of the file could not tell it from a real entry.
        EXPECT_TRUE(log.write(at(9, 5, 4, 0), "COM7", Log_pane::text,
                              "\r\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok"));
        EXPECT_TRUE(log.write(at(9, 5, 4, 1), "COM7", Log_pane::frames, "-->     <p_text>  \x1B[2J\x07"));
        EXPECT_TRUE(log.write(at(9, 5, 4, 2), "COM7", Log_pane::text, "one\u2028two\u2029three\u0085four"));
        EXPECT_TRUE(log.write(at(9, 5, 4, 3), "COM7", Log_pane::notes,
                              "Firmware write, file /tmp/a\nb.hex, port COM7: ok"));
        // Letters outside ASCII pass unchanged, and so does a backslash already in the text: the
        // literal holds a backslash and an n, not a newline, and it is not doubled.
        EXPECT_TRUE(log.write(at(9, 5, 4, 4), "COM7", Log_pane::text, "Grüße, Příliš žluťoučký kůň\\n"));
    }
    // The session ends without a stop, so the last line shows the start time 09:05:03.042 although
    // the lines above it are later.
    EXPECT_EQ(
        file_lines("ovex-2026-12-16-COM7.log"),
        (std::vector<std::string>{
            "2026-12-16 09:05:03.042 COM7 === Logging started",
            "2026-12-16 09:05:04.000 COM7 txt \\r\\n2030-01-01 00:00:00.000 COM7 ovex Firmware write ...: ok",
            "2026-12-16 09:05:04.001 COM7 -->     <p_text>  \\x1B[2J\\x07",
            "2026-12-16 09:05:04.002 COM7 txt one\\u2028two\\u2029three\\x85four",
            "2026-12-16 09:05:04.003 COM7 ovex Firmware write, file /tmp/a\\nb.hex, port COM7: ok",
            "2026-12-16 09:05:04.004 COM7 txt Grüße, Příliš žluťoučký kůň\\n",
            "2026-12-16 09:05:03.042 COM7 === Logging stopped",
        }));
}

// Which program wrote the record, and which version of it: on the line after each start.
TEST_F(Session_log_file, TheProgramAndItsVersionFollowEachStart) {
    for (const int hour : {9, 10}) {
        Session_log log({logs});
        // The program text is set before the start because its line is written directly after the
        // start line.
        log.set_program("OVEX terminal 2.3");
        ASSERT_TRUE(log.start(at(hour, 0, 0, 0), "COM7"));
        ASSERT_TRUE(log.stop(at(hour, 0, 1, 0)));
    }
    EXPECT_EQ(file_lines("ovex-2026-12-16-COM7.log"),
              (std::vector<std::string>{
                  "2026-12-16 09:00:00.000 COM7 === Logging started",
                  "2026-12-16 09:00:00.000 COM7 === OVEX terminal 2.3",
                  "2026-12-16 09:00:01.000 COM7 === Logging stopped",
                  "2026-12-16 10:00:00.000 COM7 === Logging started",
                  "2026-12-16 10:00:00.000 COM7 === OVEX terminal 2.3",
                  "2026-12-16 10:00:01.000 COM7 === Logging stopped",
              }));
}

TEST_F(Session_log_file, ANewDayOrAnotherPortContinuesInItsOwnFile) {
    Session_log log({logs});
    ASSERT_TRUE(log.start(at(23, 59, 59, 990), "COM7"));
    ASSERT_TRUE(log.write(at(23, 59, 59, 999), "COM7", Log_pane::text, "late"));
    // The date and port of each write choose the file, so this one closes the file of the 16th and
    // opens that of the 17th, with no call by the test to switch.
    ASSERT_TRUE(log.write(at(0, 0, 0, 5, 17), "COM7", Log_pane::text, "early"));
    ASSERT_TRUE(log.write(at(0, 0, 1, 0, 17), "COM8", Log_pane::text, "other port"));
    ASSERT_TRUE(log.stop(at(0, 0, 2, 0, 17)));

    EXPECT_EQ(file_lines("ovex-2026-12-16-COM7.log"),
              (std::vector<std::string>{
                  "2026-12-16 23:59:59.990 COM7 === Logging started",
                  "2026-12-16 23:59:59.999 COM7 txt late",
                  "2026-12-17 00:00:00.005 COM7 === Continued in ovex-2026-12-17-COM7.log",
              }));
    // Both linking lines carry the time of the write that caused the change. Each names the other
    // file, and each shows the port of the file it stands in, so no start or stop line appears in
    // between.
    EXPECT_EQ(file_lines("ovex-2026-12-17-COM7.log"),
              (std::vector<std::string>{
                  "2026-12-17 00:00:00.005 COM7 === Continued from ovex-2026-12-16-COM7.log",
                  "2026-12-17 00:00:00.005 COM7 txt early",
                  "2026-12-17 00:00:01.000 COM7 === Continued in ovex-2026-12-17-COM8.log",
              }));
    EXPECT_EQ(file_lines("ovex-2026-12-17-COM8.log"),
              (std::vector<std::string>{
                  "2026-12-17 00:00:01.000 COM8 === Continued from ovex-2026-12-17-COM7.log",
                  "2026-12-17 00:00:01.000 COM8 txt other port",
                  "2026-12-17 00:00:02.000 COM8 === Logging stopped",
              }));
}

// Lines gather in memory between flushes, and a large gathering goes out by itself.
TEST_F(Session_log_file, LinesReachTheFileAtAFlushOrWhenEnoughHaveGathered) {
    Session_log log({logs});
    ASSERT_TRUE(log.start(morning, "COM7"));
    const std::filesystem::path file = logs / "ovex-2026-12-16-COM7.log";
    ASSERT_TRUE(log.write(morning, "COM7", Log_pane::text, "one"));
    // The start line goes to disk at once, while the first written line waits in memory.
    EXPECT_EQ(file_lines(file.filename().string()).size(), 1u) << "only the start line is written yet";
    ASSERT_TRUE(log.flush());
    EXPECT_EQ(file_lines(file.filename().string()).back(), "2026-12-16 09:05:03.042 COM7 txt one");

    const std::string line(200, 'x');
    std::size_t written = 0;
    // The second condition ends the loop if nothing is ever flushed: after twice the threshold in
    // text it gives up, and the size check below fails instead of the test hanging.
    while (std::filesystem::file_size(file) < Session_log::flush_threshold &&
           written * line.size() < 2 * Session_log::flush_threshold) {
        ASSERT_TRUE(log.write(morning, "COM7", Log_pane::text, line));
        ++written;
    }
    EXPECT_GE(std::filesystem::file_size(file), Session_log::flush_threshold);
}

TEST_F(Session_log_file, AFileStopsGrowingAtItsLimitWithALastLineThatSaysSo) {
    constexpr std::uint64_t limit = 1000;
    const std::string line(60, 'x');
    const std::string name = "ovex-2026-12-16-COM7.log";
    {
        Session_log log({logs}, limit);
        ASSERT_TRUE(log.start(morning, "COM7"));
        // Writes after the limit still return true: a full file drops lines but is not an error
        // and does not end the session.
        for (int index = 0; index < 40; ++index)
            ASSERT_TRUE(log.write(morning, "COM7", Log_pane::text, line)) << index;
        ASSERT_TRUE(log.stop(morning));
    }
    const std::vector<std::string> lines = file_lines(name);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "2026-12-16 09:05:03.042 COM7 === This file has reached its size limit of 1000 "
                            "bytes: nothing more is logged to it");
    const std::uintmax_t size = std::filesystem::file_size(logs / name);
    // The closing notice may itself go past the limit, so the upper bound allows for its length
    // and newline.
    EXPECT_LE(size, limit + lines.back().size() + 1);
    EXPECT_GT(size, limit - (lines[1].size() + 1)) << "the file is filled up to the limit";
    // The loop leaves out the start line and the notice. As the notice is last, this also shows
    // that stop added nothing to the full file.
    for (std::size_t index = 1; index + 1 < lines.size(); ++index)
        EXPECT_EQ(lines[index], "2026-12-16 09:05:03.042 COM7 txt " + line);

    // A later session of the day leaves the full file as it is; the next day starts afresh.
    Session_log later({logs}, limit);
    ASSERT_TRUE(later.start(at(11, 0, 0, 0), "COM7"));
    ASSERT_TRUE(later.write(at(11, 0, 0, 0), "COM7", Log_pane::text, "more"));
    ASSERT_TRUE(later.write(at(0, 0, 0, 0, 17), "COM7", Log_pane::text, "next day"));
    ASSERT_TRUE(later.flush());
    // The start and the text of the later session left no trace, and the notice was not written a
    // second time.
    EXPECT_EQ(file_lines(name), lines);
    EXPECT_EQ(file_lines("ovex-2026-12-17-COM7.log").back(), "2026-12-17 00:00:00.000 COM7 txt next day");
}

TEST_F(Session_log_file, AFolderThatCannotBeWrittenGivesWayToTheNext) {
    test::write_file(logs, "a file where the folder should be");
    Session_log log({logs, fallback});
    ASSERT_TRUE(log.start(morning, "COM7")) << log.error();
    EXPECT_EQ(log.file(), fallback / "ovex-2026-12-16-COM7.log");
    ASSERT_TRUE(log.stop(morning));
    EXPECT_EQ(file_lines("ovex-2026-12-16-COM7.log", fallback).size(), 2u);
}

TEST_F(Session_log_file, NoFolderToWriteInStopsTheLogAndSaysWhere) {
    test::write_file(logs, "blocked");
    // Only the parent is created, so that a plain file can take the place of the fallback folder
    // itself.
    std::filesystem::create_directories(fallback.parent_path());
    test::write_file(fallback, "blocked too");
    Session_log log({logs, fallback});
    EXPECT_FALSE(log.start(morning, "COM7"));
    EXPECT_FALSE(log.running());
    EXPECT_NE(log.error().find("ovex-2026-12-16-COM7.log"), std::string::npos) << log.error();
    EXPECT_NE(log.error().find(logs.string()), std::string::npos) << log.error();
    // The error has to name both folders that were tried, not just the last one.
    EXPECT_NE(log.error().find(fallback.string()), std::string::npos) << log.error();
    // Without a running session a write or a flush returns false, so a caller need not ask
    // running() first.
    EXPECT_FALSE(log.write(morning, "COM7", Log_pane::text, "dropped"));
    EXPECT_FALSE(log.flush());
}

TEST_F(Session_log_file, AFullDiskStopsTheLogOnce) {
    if (!may_have_dev_full || !std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    std::filesystem::create_directories(logs);
    Session_log log({logs});
    ASSERT_TRUE(log.start(morning, "COM7"));
    // The next port's file is a disk that is always full.
    std::filesystem::create_symlink("/dev/full", logs / "ovex-2026-12-16-COM8.log");
    // The failure may come up in the write or only when the buffer is flushed, and the combined
    // condition accepts either.
    EXPECT_FALSE(log.write(morning, "COM8", Log_pane::text, "no room") && log.flush());
    EXPECT_FALSE(log.running());
    EXPECT_NE(log.error().find("ovex-2026-12-16-COM8.log"), std::string::npos) << log.error();
    EXPECT_NE(log.error().find("No space"), std::string::npos) << log.error();
    EXPECT_FALSE(log.write(morning, "COM8", Log_pane::text, "still no room"));
    // The line pointing to the new file is already in the old one when the new file turns out to
    // be unwritable.
    EXPECT_EQ(file_lines("ovex-2026-12-16-COM7.log").back(),
              "2026-12-16 09:05:03.042 COM7 === Continued in ovex-2026-12-16-COM8.log");
}

} // namespace
} // namespace ovex
