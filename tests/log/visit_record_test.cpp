#include "log/Visit_record.h"
#include "support/recording_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovex {
namespace {

using Operation = Transfer_outcome::Operation;
using End = Transfer_outcome::End;

constexpr Log_time morning{2026, 12, 16, 9, 5, 3, 42};

// The end address is exclusive: 0x5000 and 0x9000 give 0x4000 bytes, and the line shows the range
// as 0x5000-0x8FFF. Fields not set here, such as the place of a stop or a difference, keep their
// defaults until a test fills them in.
Transfer_outcome outcome(Operation operation, End end, std::uint32_t first, std::uint32_t last_end,
                         std::uint32_t blocks, int milliseconds) {
    Transfer_outcome made;
    made.operation = operation;
    made.end = end;
    made.first = first;
    made.last_end = last_end;
    made.blocks = blocks;
    made.bytes = last_end - first;
    made.elapsed = std::chrono::milliseconds(milliseconds);
    return made;
}

// Only the characters are hashed, without the terminating zero; otherwise the result would not
// match the published digest of "abc".
Sha256_digest digest_of(const char* text) {
    return sha256(reinterpret_cast<const std::uint8_t*>(text), std::char_traits<char>::length(text));
}

TEST(Visit_record, EachKindOfEntryIsOneLineOfTheSessionRecord) {
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // The figures agree with each other: 64 blocks for 0x4000 bytes means 256 bytes a block, so 18
    // blocks are 0x1200 bytes, the stop is at 0x6200, and 4608 of 16384 bytes is 28 %.
    Transfer_outcome aborted = outcome(Operation::read, End::aborted, 0x5000, 0x9000, 18, 6800);
    aborted.stopped_at = 0x6200;
    aborted.percent = 28;
    // From 0xA000 up to 0xBAFF are 6911 bytes, which is 26 full blocks and a 27th of 255 bytes.
    // Only the controller's byte of the difference is set, and the expected line shows the file's
    // byte as 00.
    Transfer_outcome differs = outcome(Operation::verify, End::completed, 0xA000, 0xBAFF, 27, 1340);
    differs.differing_bytes = 1;
    differs.differing_blocks = 1;
    differs.first_difference = 0xB170;
    differs.controller_byte = 0xC4;
    // A debug event carries the full length of 256 beside the first eight bytes only; the line
    // prints those eight and ends in dots because the length is greater.
    const std::vector<std::uint8_t> zeros(256, 0);
    // Taken low byte first, 78 00 is 120, the number that appears in the command's name.
    const std::uint8_t scheme[] = {0x78, 0x00};

    // Times are rounded to a tenth of a second: 1260 and 1340 ms both give 1.3 s, and 2049 ms
    // gives 2.0 s. An adapter is added in brackets when a port is opened or reopened, but not when
    // it is lost. The clock fields run hour, minute, second, day, month, year. A line break in a
    // box's text becomes a space, which keeps the entry on one line.
    const struct {
        const char* what;
        Visit_event event;
        std::string line;
    } cases[] = {
        {"port opened",
         Visit_port{Port_change::opened, "COM7", "FT232R USB UART, FTDI (0403:6001)", "COM7 opened"},
         "COM7 opened (FT232R USB UART, FTDI (0403:6001))"},
        {"port without a description", Visit_port{Port_change::opened, "COM1", "", "COM1 opened"},
         "COM1 opened"},
        {"port lost",
         Visit_port{Port_change::lost, "COM7", "FT232R", "COM7 closed: the controller stopped answering"},
         "COM7 closed: the controller stopped answering"},
        {"port reopened", Visit_port{Port_change::reopened, "COM7", "FT232R", "COM7 reopened"},
         "COM7 reopened (FT232R)"},
        {"controller", Visit_controller{"MIV-SIM 1.0", 3}, "Controller MIV-SIM 1.0, scheme 3"},
        {"configuration read",
         Visit_configuration{Visit_action::read, "", "COM7",
                             outcome(Operation::read, End::completed, 0x5000, 0x9000, 64, 1260), true,
                             digest_of("abc"), false},
         "Configuration read, port COM7, 0x5000-0x8FFF: ok, 64 blocks, 1.3 s; window SHA-256 " + abc},
        {"configuration read that stopped",
         Visit_configuration{Visit_action::read, "", "COM7", aborted, false, std::nullopt, false},
         "Configuration read, port COM7, 0x5000-0x8FFF: aborted at 0x6200 (28 %), no answer, 18 blocks, 6.8 "
         "s"},
        {"read for a compare",
         Visit_configuration{Visit_action::read, "", "COM7",
                             outcome(Operation::read, End::completed, 0x5000, 0x9000, 64, 1260), true,
                             digest_of("abc"), true},
         "Compare: configuration read, port COM7, 0x5000-0x8FFF: ok, 64 blocks, 1.3 s; window SHA-256 " +
             abc},
        {"configuration write",
         Visit_configuration{Visit_action::write, "C:\\Servis\\a.miv1", "COM7",
                             outcome(Operation::write, End::completed, 0x5000, 0x9000, 64, 2049), true,
                             digest_of("abc"), false},
         "Configuration write, file C:\\Servis\\a.miv1, port COM7, 0x5000-0x8FFF: ok, 64 blocks, 2.0 s; "
         "window "
         "SHA-256 " +
             abc},
        {"configuration load",
         Visit_configuration{Visit_action::load, "Jiří.miv1", "", std::nullopt, true, digest_of("abc"),
                             false},
         "Configuration load, file Jiří.miv1: ok; window SHA-256 " + abc},
        {"configuration save failed",
         Visit_configuration{Visit_action::save, "/ro/a.miv1", "", std::nullopt, false, std::nullopt, false},
         "Configuration save, file /ro/a.miv1: failed"},
        {"firmware verify",
         Visit_firmware{Visit_action::verify, "fw.hex", "COM7", File_digest{17234, digest_of("abc")}, differs,
                        false},
         "Firmware verify, file fw.hex, port COM7, 0xA000-0xBAFE: differs: 1 bytes in 1 blocks, first at "
         "0xB170 "
         "(file 00, controller C4), 27 blocks, 1.3 s; file 17234 bytes, SHA-256 " +
             abc},
        {"firmware file gone by the end",
         Visit_firmware{Visit_action::write, "fw.hex", "COM7", std::nullopt,
                        outcome(Operation::write, End::completed, 0xA000, 0xBAFF, 27, 1000), true},
         "Firmware write, file fw.hex, port COM7, 0xA000-0xBAFE: ok, 27 blocks, 1.0 s; file unreadable"},
        {"firmware load failed",
         Visit_firmware{Visit_action::load, "bad.hex", "", std::nullopt, std::nullopt, false},
         "Firmware load, file bad.hex: failed"},
        {"force", Visit_force{42, "ON"},
         "Signal 42 (SERVO 1 OTEVÍRÁ/ZAVÍRÁ / MISCHER HK 1 AUF/ZU) forced: ON"},
        {"release", Visit_release{0},
         "Signal 0 (TEPLOTA TUV / WW TEMPERATUR) released, confirmed by the controller"},
        {"force found in the controller", Visit_force{42, "1", true},
         "Signal 42 (SERVO 1 OTEVÍRÁ/ZAVÍRÁ / MISCHER HK 1 AUF/ZU) found forced by the controller: 1"},
        {"force the controller dropped", Visit_release{42, true},
         "Signal 42 (SERVO 1 OTEVÍRÁ/ZAVÍRÁ / MISCHER HK 1 AUF/ZU) no longer forced by the controller"},
        {"wifi", Visit_wifi{"home", "WPA2"}, "Wi-Fi settings sent: SSID home, security WPA2"},
        {"clock", Visit_clock{{13, 5, 9, 14, 12, 2026}}, "Clock set: 2026-12-14 13:05:09"},
        {"sensor detection", Visit_sensor_detection{Sensor_target::rf_ext},
         "Sensor detection: RF sensor ext"},
        {"protocol 2", Visit_protocol2{true}, "Protocol 2 on"},
        {"debug without data", Visit_debug{"Konf RD", 33, 0, {}},
         "Debug command Konf RD: command 33, no data"},
        {"debug with zeros",
         Visit_debug{"Konf WR user", 35, 256, std::vector<std::uint8_t>(zeros.begin(), zeros.begin() + 8)},
         "Debug command Konf WR user: command 35, 256 bytes: 00 00 00 00 00 00 00 00 ..."},
        {"debug scheme", Visit_debug{debug_command_name(48, scheme, 2), 48, 2, {0x78, 0x00}},
         "Debug command SetSch 120: command 48, 2 bytes: 78 00"},
        {"error box",
         Visit_box{Message_kind::error, "Writing to the device", "The write stopped\nat 0x6000."},
         "Error box: Writing to the device (The write stopped at 0x6000.)"},
        {"plain box", Visit_box{Message_kind::plain, "CHYBA DAT", ""}, "Box: CHYBA DAT"},
        {"backup", Visit_backup{true, "/d/backups/ovex-config.miv1", ""},
         "Configuration kept in /d/backups/ovex-config.miv1"},
        {"backup failed", Visit_backup{false, "", "/d/backups: the disk is full"},
         "Configuration not kept: /d/backups: the disk is full"},
        {"compare",
         Visit_compare{
             {Compare_side::Kind::controller, "COM7"}, {Compare_side::Kind::image, ""}, true, 2, 5, ""},
         "Compare controller COM7 with image: 5 bytes differ in 2 ranges"},
        {"compare same",
         Visit_compare{
             {Compare_side::Kind::file, "a.miv1"}, {Compare_side::Kind::file, "b.miv1"}, true, 0, 0, ""},
         "Compare file a.miv1 with file b.miv1: the same"},
        {"compare failed",
         Visit_compare{{Compare_side::Kind::controller, "COM7"},
                       {Compare_side::Kind::file, "b.miv1"},
                       false,
                       0,
                       0,
                       "the read stopped at 0x6000"},
         "Compare controller COM7 with file b.miv1: not made: the read stopped at 0x6000"},
        {"report", Visit_report{"/home/t/ovex-report.pdf", true, ""},
         "Service report written: /home/t/ovex-report.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& expected = c.line;
        // The log is declared before the record that is given its address, so it is destroyed
        // after it.
        test::Recording_notes log;
        Visit_record record(morning);
        record.set_log(&log);
        record.add(morning, c.event);
        EXPECT_EQ(log.records, std::vector<std::string>{expected});
        EXPECT_TRUE(log.notes.empty()) << "the record writes to the log file only";
        ASSERT_EQ(record.entries().size(), 1u);
        // The line can be made again from the stored event alone, so the event must hold all that
        // the text needs.
        EXPECT_EQ(visit_line(record.entries()[0].event), expected);
    }
}

// For command 44 the name depends on the data as well: no data is the query, and a single byte of
// 0, 1 or 2 selects one of three actions. A command without a name, such as 21, gives an empty
// string.
TEST(Visit_record, DebugCommandsAreNamedAsTheirButtons) {
    const std::uint8_t zero = 0;
    const std::uint8_t one = 1;
    const std::uint8_t two = 2;
    const std::vector<std::uint8_t> words(256, 0);
    const struct {
        std::uint8_t command;
        const std::uint8_t* data;
        std::uint32_t length;
        const char* name;
    } cases[] = {
        {44, nullptr, 0, "ZD deaktivace dotaz"},
        {44, &zero, 1, "ZD deaktivovat"},
        {44, &one, 1, "ZD aktivovat"},
        {44, &two, 1, "ZD nahodit"},
        {33, nullptr, 0, "Konf RD"},
        {35, words.data(), 256, "Konf WR user"},
        {36, words.data(), 256, "Konf WR inst"},
        {38, nullptr, 0, "Korekce RD"},
        {40, words.data(), 64, "Korekce WR"},
        {21, nullptr, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(debug_command_name(c.command, c.data, c.length), c.name) << int(c.command);
}

// What the report's red box at the top comes from: forced and not confirmed released since.
TEST(Visit_record, ASignalStaysForcedUntilItsReleaseIsConfirmed) {
    Visit_record record(morning);
    record.add(morning, Visit_force{42, "ON"});
    record.add(morning, Visit_force{5, "55.0"});
    record.add(morning, Visit_release{42});
    // Signal 42 is forced again after its release, so it counts as forced once more; the earlier
    // release must not cancel a later force.
    record.add(morning, Visit_force{42, "OFF"});
    record.add(morning, Visit_release{5});
    // Signal 5 was released last and is gone. Signals are held in a set, so one forced several
    // times would appear once and needs a single release.
    EXPECT_EQ(record.still_forced(), std::set<int>{42});
    record.add(morning, Visit_release{42});
    EXPECT_TRUE(record.still_forced().empty());
}

TEST(Visit_record, TheLastPortKeepsItsAdapterAcrossAReopenAndFailuresAreMarked) {
    Visit_record record(morning);
    EXPECT_EQ(record.last_port(), nullptr);
    record.add(morning, Visit_port{Port_change::opened, "COM7", "FT232R", "COM7 opened"});
    record.add(morning,
               Visit_port{Port_change::lost, "COM7", "", "COM7 closed: the controller stopped answering"});
    // This event and the lost one before it bring no adapter text. The record has to carry FT232R
    // over from the opening, while the kind of change follows the newest event.
    record.add(morning, Visit_port{Port_change::reopened, "COM7", "", "COM7 reopened"});
    ASSERT_NE(record.last_port(), nullptr);
    EXPECT_EQ(record.last_port()->adapter, "FT232R");
    EXPECT_EQ(record.last_port()->change, Port_change::reopened);

    // Entry 1 is the loss and entry 2 the reopening, in the order they were added. Losing a port
    // is a failure, getting it back is not.
    EXPECT_TRUE(visit_failure(record.entries()[1].event)) << "a lost port";
    EXPECT_FALSE(visit_failure(record.entries()[2].event));
    // For a box the kind decides and not its wording: an error box is a failure, and a plain one
    // is not, whatever its text says. A backup counts when it was not written.
    EXPECT_TRUE(visit_failure(Visit_box{Message_kind::error, "File read error occurred!", ""}));
    EXPECT_FALSE(visit_failure(Visit_box{Message_kind::plain, "CHYBA DAT", ""}));
    EXPECT_TRUE(visit_failure(Visit_backup{false, "", "full"}));
}

TEST(Visit_record, KeepsTheFirstReadTheLastWriteAndTheFirstPoll) {
    Visit_record record(morning);
    // The two keep calls follow opposite rules: of several reads the first stays, which is the
    // state found on arrival, and of several writes the last stays, which is the state left
    // behind.
    record.keep_read_configuration(Config_window(0x4000, 1));
    record.keep_read_configuration(Config_window(0x4000, 2));
    record.keep_written_configuration(Config_window(0x4000, 3));
    record.keep_written_configuration(Config_window(0x4000, 4));
    // Both are empty until something has been kept, so they are tested before being dereferenced.
    // Each window is filled with one value, and its first byte is enough to tell which call it
    // came from.
    ASSERT_TRUE(record.first_read() && record.last_written());
    EXPECT_EQ(record.first_read()->front(), 1);
    EXPECT_EQ(record.last_written()->front(), 4);

    T_signaly first;
    first[3].set_value(123);
    record.keep_first_poll(first, morning);
    T_signaly later;
    later[3].set_value(456);
    // A second poll is ignored as a whole: neither its value 456 nor its time of 10:00 may replace
    // the 123 and the 09:05 of the first.
    record.keep_first_poll(later, {2026, 12, 16, 10, 0, 0, 0});
    ASSERT_TRUE(record.first_poll());
    EXPECT_EQ((*record.first_poll())[3].value(), 123);
    EXPECT_EQ(record.first_poll_time().hour, 9);
}

// A long visit keeps its memory bounded; the log file still gets every line.
TEST(Visit_record, EntriesBeyondTheLimitAreLoggedButNotKept) {
    test::Recording_notes log;
    Visit_record record(morning);
    record.set_log(&log);
    // Three entries more than the limit are added, so the count of dropped ones must be exactly 3
    // while the log receives all of them. The alternating flag only varies the events and plays no
    // part in the counts.
    for (std::size_t i = 0; i < Visit_record::max_entries + 3; ++i)
        record.add(morning, Visit_protocol2{i % 2 == 0});
    EXPECT_EQ(record.entries().size(), Visit_record::max_entries);
    EXPECT_EQ(record.dropped(), 3u);
    EXPECT_EQ(log.records.size(), Visit_record::max_entries + 3);
}

} // namespace
} // namespace ovex
