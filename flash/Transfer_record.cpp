/*
 * Puts a finished transfer into one line of text for the log. transfer_record joins subject,
 * operation, file, port and range, takes the verdict from result and the rounded time from
 * seconds, and ends with what reconnect_text returns. Nothing is stored: the helpers hand back
 * text built from their arguments.
 */
#include "flash/Transfer_record.h"

#include <array>
#include <cstdio>

namespace ovex {

namespace {

using Operation = Transfer_outcome::Operation;
using End = Transfer_outcome::End;

// In the order of Transfer_outcome::Operation.
constexpr std::array<const char*, 3> operation_names{"read", "write", "verify"};

// pattern must hold exactly one conversion, for an unsigned int; text beyond 15 characters is cut.
std::string hex(std::uint32_t value, const char* pattern = "0x%X") {
    char text[16];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string stop(const Transfer_outcome& outcome, const char* how) {
    return std::string(how) + " at " + hex(outcome.stopped_at) + " (" + std::to_string(outcome.percent) +
           " %)";
}

std::string differences(const Transfer_outcome& outcome) {
    return "differs: " + std::to_string(outcome.differing_bytes) + " bytes in " +
           std::to_string(outcome.differing_blocks) + " blocks, first at " + hex(outcome.first_difference) +
           " (file " + hex(outcome.file_byte, "%02X") + ", controller " +
           hex(outcome.controller_byte, "%02X") + ")";
}

std::string result(const Transfer_outcome& outcome) {
    std::string text;
    if (outcome.end == End::cancelled)
        text = stop(outcome, "cancelled");
    else if (outcome.end == End::aborted)
        text = stop(outcome, "aborted") + (outcome.port_lost ? ", port lost" : ", no answer");
    // A verify that was cut short reports both the place it stopped and the differences found up
    // to there. "ok" is left for a completed transfer without differences.
    const bool differs = outcome.operation == Operation::verify && outcome.differing_bytes > 0;
    if (differs)
        return text.empty() ? differences(outcome) : text + ", " + differences(outcome);
    return text.empty() ? "ok" : text;
}

// One decimal, whatever the user's locale: the log is read on other machines too.
std::string seconds(std::chrono::milliseconds elapsed) {
    // Adding 50 rounds to the nearest tenth: 17349 ms gives 173 and so 17.3 s, 17350 ms gives 174
    // and 17.4 s.
    const auto tenths = (elapsed.count() + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

std::string reconnect_text(std::uint32_t reconnects) {
    if (reconnects == 0)
        return {};
    return ", port lost and reopened " + std::to_string(reconnects) + (reconnects == 1 ? " time" : " times");
}

std::string transfer_record(const Transfer_outcome& outcome, std::string_view subject, std::string_view file,
                            std::string_view port) {
    std::string line =
        std::string(subject) + " " + operation_names.at(static_cast<std::size_t>(outcome.operation));
    if (!file.empty())
        line += ", file " + std::string(file);
    line += ", port " + (port.empty() ? std::string("none") : std::string(port));
    // last_end is exclusive, so 0x2A2FF prints as 0x2A2FE. When it is not above first, the range
    // shows first twice; a last_end of 0 would otherwise wrap to 0xFFFFFFFF.
    const std::uint32_t last = outcome.last_end > outcome.first ? outcome.last_end - 1 : outcome.first;
    line += ", " + hex(outcome.first) + "-" + hex(last) + ": " + result(outcome);
    line += ", " + std::to_string(outcome.blocks) + " blocks, " + seconds(outcome.elapsed);
    return line + reconnect_text(outcome.reconnects);
}

} // namespace ovex
