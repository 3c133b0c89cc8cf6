/*
 * Checks the one-line text made from a transfer's outcome, its subject, the file and the port. A
 * helper fills the fields shared by the cases, each test outcome then sets what its ending needs,
 * and a table pairs it with the exact line expected.
 */
#include "flash/Transfer_record.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

using Operation = Transfer_outcome::Operation;
using End = Transfer_outcome::End;

// The range end is exclusive: last_end 0x2A2FF is printed as 0x2A2FE. The block count and the time
// are the same in each case and do not follow from the range; the line shows 867 as given and
// 17260 ms rounded to 17.3 s.
Transfer_outcome outcome(Operation operation, End end, std::uint32_t first, std::uint32_t last_end) {
    Transfer_outcome made;
    made.operation = operation;
    made.end = end;
    made.first = first;
    made.last_end = last_end;
    made.blocks = 867;
    made.elapsed = std::chrono::milliseconds(17260);
    return made;
}

TEST(Transfer_record, EachLineNamesOperationFilePortRangeResultAndTime) {
    // The two bytes at the first difference are printed in hex without a prefix, 12 and ED, while
    // the address gets one.
    Transfer_outcome differs = outcome(Operation::verify, End::completed, 0xA000, 0x2A2FF);
    differs.differing_bytes = 4;
    differs.differing_blocks = 3;
    differs.first_difference = 0xA100;
    differs.file_byte = 0x12;
    differs.controller_byte = 0xED;
    Transfer_outcome cancelled = outcome(Operation::write, End::cancelled, 0xA000, 0x2A2FF);
    cancelled.stopped_at = 0xB000;
    cancelled.percent = 2;
    Transfer_outcome aborted = outcome(Operation::read, End::aborted, 0x5000, 0x9000);
    aborted.stopped_at = 0x6200;
    aborted.percent = 28;
    Transfer_outcome reopened = outcome(Operation::write, End::completed, 0xA000, 0x2A2FF);
    reopened.reconnects = 1;
    // Copied from the aborted read, so the lost port and the reopen count are what changes the
    // line: "port lost" takes the place of "no answer", and the count goes at the end.
    Transfer_outcome lost = aborted;
    lost.port_lost = true;
    lost.reconnects = 2;
    // A cancelled verify that had already found differences has to tell both, first where it
    // stopped and then what differed.
    Transfer_outcome cancelled_differing = differs;
    cancelled_differing.end = End::cancelled;
    cancelled_differing.stopped_at = 0xB000;
    cancelled_differing.percent = 2;

    // An empty file leaves its part out of the line, whereas an empty port is written as "port
    // none". The count of reopens picks the word: 1 time, 2 times.
    const struct {
        Transfer_outcome outcome;
        const char* subject;
        const char* file;
        const char* port;
        const char* line;
    } cases[] = {
        {outcome(Operation::write, End::completed, 0xA000, 0x2A2FF), "Firmware", "C:\\Servis\\Jiří\\fw.hex",
         "COM7",
         "Firmware write, file C:\\Servis\\Jiří\\fw.hex, port COM7, 0xA000-0x2A2FE: ok, 867 blocks, 17.3 s"},
        {outcome(Operation::read, End::completed, 0x5000, 0x9000), "Configuration", "", "COM7",
         "Configuration read, port COM7, 0x5000-0x8FFF: ok, 867 blocks, 17.3 s"},
        {differs, "Firmware", "fw.hex", "COM12",
         "Firmware verify, file fw.hex, port COM12, 0xA000-0x2A2FE: differs: 4 bytes in 3 blocks, first at "
         "0xA100 (file 12, controller ED), 867 blocks, 17.3 s"},
        {cancelled, "Firmware", "fw.hex", "COM7",
         "Firmware write, file fw.hex, port COM7, 0xA000-0x2A2FE: cancelled at 0xB000 (2 %), 867 blocks, "
         "17.3 s"},
        {aborted, "Configuration", "", "COM7",
         "Configuration read, port COM7, 0x5000-0x8FFF: aborted at 0x6200 (28 %), no answer, 867 blocks, "
         "17.3 s"},
        {cancelled_differing, "Firmware", "fw.hex", "COM7",
         "Firmware verify, file fw.hex, port COM7, 0xA000-0x2A2FE: cancelled at 0xB000 (2 %), differs: 4 "
         "bytes "
         "in 3 blocks, first at 0xA100 (file 12, controller ED), 867 blocks, 17.3 s"},
        // A write that went on after the port came back says so; one that ended with the port gone says that
        // rather than blaming the controller.
        {reopened, "Firmware", "fw.hex", "COM33",
         "Firmware write, file fw.hex, port COM33, 0xA000-0x2A2FE: ok, 867 blocks, 17.3 s, port lost and "
         "reopened 1 time"},
        {lost, "Configuration", "", "COM33",
         "Configuration read, port COM33, 0x5000-0x8FFF: aborted at 0x6200 (28 %), port lost, 867 blocks, "
         "17.3 s, port lost and reopened 2 times"},
        {outcome(Operation::write, End::completed, 0x5000, 0x9000), "Configuration", "cfg.miv1", "",
         "Configuration write, file cfg.miv1, port none, 0x5000-0x8FFF: ok, 867 blocks, 17.3 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transfer_record(c.outcome, c.subject, c.file, c.port), c.line);
}

} // namespace
} // namespace ovex
