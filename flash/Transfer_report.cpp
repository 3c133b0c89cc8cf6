/*
 * Words the outcome of a transfer for three places: a text pane, the detail of an end box and the
 * status bar. Each of the three public functions first sorts by how the transfer ended, then by
 * operation, and treats a verify with differences as a case of its own. They share the helpers for
 * names, differences and extent, and keep no state, so they can be called in any order.
 */
#include "flash/Transfer_report.h"

#include "flash/Memory_windows.h"
#include "signals/Decimal_separator.h"

#include <cstdio>

namespace ovex {

namespace {

using Operation = Transfer_outcome::Operation;
using End = Transfer_outcome::End;

// The arguments reach snprintf as they are, so their types must match the pattern. Text beyond 159
// characters is cut, which is why the subject, whose length is up to the caller, is joined on
// outside.
template <class... Args> std::string format(const char* pattern, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

const char* capitalised_name(Operation operation) {
    switch (operation) {
    case Operation::write:
        return "Write";
    case Operation::verify:
        return "Verify";
    case Operation::read:
        break;
    }
    return "Read";
}

const char* name(Operation operation) {
    switch (operation) {
    case Operation::write:
        return "write";
    case Operation::verify:
        return "verify";
    case Operation::read:
        break;
    }
    return "read";
}

const char* done(Operation operation) {
    switch (operation) {
    case Operation::write:
        return "written";
    case Operation::verify:
        return "verified";
    case Operation::read:
        break;
    }
    return "read";
}

// "4 bytes differ in 3 blocks"
std::string difference_count(const Transfer_outcome& outcome) {
    const bool one_byte = outcome.differing_bytes == 1;
    return format("%u %s in %u %s", outcome.differing_bytes, one_byte ? "byte differs" : "bytes differ",
                  outcome.differing_blocks, outcome.differing_blocks == 1 ? "block" : "blocks");
}

std::string differences(const Transfer_outcome& outcome) {
    return difference_count(outcome) + format(", first at 0x%08X (file %02X, controller %02X)",
                                              outcome.first_difference, unsigned{outcome.file_byte},
                                              unsigned{outcome.controller_byte});
}

// As a box says it: "1 byte differs in 1 block, first at 0x0001B170: file 00, controller C4".
std::string box_differences(const Transfer_outcome& outcome) {
    return difference_count(outcome) + format(", first at 0x%08X: file %02X, controller %02X",
                                              outcome.first_difference, unsigned{outcome.file_byte},
                                              unsigned{outcome.controller_byte});
}

std::string seconds(std::chrono::milliseconds elapsed) {
    // Rounded before it is split, so that a carry reaches the whole seconds: 9960 ms becomes 100
    // tenths and prints as 10 and 0, not 9 and 10.
    const auto tenths = static_cast<unsigned long long>((elapsed.count() + 50) / 100);
    return std::to_string(tenths / 10) + decimal_separator() + std::to_string(tenths % 10) + " s";
}

// "0xA000-0x402FF, 867 blocks, 17.3 s"
std::string extent(const Transfer_outcome& outcome) {
    // The printed range is inclusive: a last_end of 0x40300 shows as 0x402FF. A range in which
    // nothing was worked on collapses to first.
    const std::uint32_t last = outcome.last_end > outcome.first ? outcome.last_end - 1 : outcome.first;
    return format("0x%X-0x%X, %u blocks, ", outcome.first, last, outcome.blocks) + seconds(outcome.elapsed);
}

// What a transfer from first on moved, by the area it lies in.
const char* area_name(std::uint32_t first) {
    // Only the first address decides; a transfer that starts in the configuration window and runs
    // on past it still counts as configuration.
    if (configuration_window.contains(first, 1))
        return "configuration";
    if (firmware_area.contains(first, 1))
        return "firmware";
    return "memory";
}

// "The new firmware went to the controller up to 0x0001B2FF only: write it again."
std::string what_the_controller_holds(const Transfer_outcome& outcome) {
    // Without an acknowledged block there is no last written address: a write stopped at its
    // start, 0xA000, would otherwise claim to have reached 0x00009FFF.
    if (outcome.blocks == 0)
        return "The controller acknowledged no block: nothing was written.";
    const std::string area = area_name(outcome.first);
    // Compares with the fallback word of area_name, so the two must change together.
    const std::string what = area == "memory" ? "The image" : "The new " + area;
    // stopped_at is the first address not done, hence the 1 less: 0x0001B300 reads as up to
    // 0x0001B2FF.
    return what +
           format(" went to the controller up to 0x%08X only: write it again.", outcome.stopped_at - 1);
}

std::string what_is_left(const Transfer_outcome& outcome) {
    switch (outcome.operation) {
    case Operation::write:
        return what_the_controller_holds(outcome);
    case Operation::read:
        return "The image is as it was before the read.";
    case Operation::verify:
        break;
    }
    // An empty result tells box_detail to add no second line.
    return outcome.differing_bytes > 0 ? "Up to there, " + box_differences(outcome) + "." : std::string();
}

} // namespace

std::string box_detail(const Transfer_outcome& outcome) {
    switch (outcome.end) {
    case End::aborted: {
        const std::string left = what_is_left(outcome);
        return format("The %s stopped at 0x%08X (%u %%): %s.", name(outcome.operation), outcome.stopped_at,
                      outcome.percent,
                      outcome.port_lost ? "the port was lost" : "the controller did not answer") +
               (left.empty() ? "" : "\n" + left);
    }
    case End::cancelled:
        if (outcome.operation == Operation::write)
            return format("The write was cancelled at 0x%08X (%u %%).\n", outcome.stopped_at,
                          outcome.percent) +
                   what_the_controller_holds(outcome);
        // A cancelled read or verify goes on to the test after the switch: a verify that found
        // differences still lists them, the rest return empty.
        break;
    case End::completed:
        break;
    }
    if (outcome.operation == Operation::verify && outcome.differing_bytes > 0)
        return box_differences(outcome);
    return {};
}

std::optional<std::string> pane_line(const Transfer_outcome& outcome) {
    const bool differs = outcome.operation == Operation::verify && outcome.differing_bytes > 0;
    switch (outcome.end) {
    case End::aborted: {
        std::string line =
            format("%s aborted at 0x%08X", capitalised_name(outcome.operation), outcome.stopped_at);
        if (differs)
            line += "; " + differences(outcome);
        return line;
    }
    case End::cancelled:
        // The differences take the place of the stop address here, whereas an aborted verify gives
        // both.
        if (differs)
            return "Verify: " + differences(outcome);
        return format("%s cancelled at 0x%08X", capitalised_name(outcome.operation), outcome.stopped_at);
    case End::completed:
        break;
    }
    // Only a completed transfer gets this far.
    if (outcome.operation != Operation::verify)
        return std::nullopt;
    if (differs)
        return "Verify: " + differences(outcome);
    return format("Verify: OK, %u bytes compared", outcome.bytes);
}

std::string status_message(const Transfer_outcome& outcome, std::string_view subject) {
    const std::string what(subject);
    // A cut read takes nothing into the image.
    const char* image_kept = outcome.operation == Operation::read ? "; the image is unchanged" : "";
    switch (outcome.end) {
    case End::cancelled:
        // %06X pads to six digits but does not cut: 0xA000 prints as 0x00A000, and a longer
        // address keeps its digits.
        return format("Cancelled at %u %% (0x%06X)", outcome.percent, outcome.stopped_at) + image_kept;
    case End::aborted:
        return what +
               format(" %s aborted at %u %% (0x%06X)", name(outcome.operation), outcome.percent,
                      outcome.stopped_at) +
               image_kept;
    case End::completed:
        break;
    }
    // Differences are mentioned only for a verify that ran to its end; a cancelled or aborted one
    // has already returned with its percentage and address.
    if (outcome.operation == Operation::verify && outcome.differing_bytes > 0)
        return what +
               format(" verify failed, %u %s: ", outcome.differing_bytes,
                      outcome.differing_bytes == 1 ? "byte differs" : "bytes differ") +
               extent(outcome);
    return what + " " + done(outcome.operation) + ": " + extent(outcome);
}

} // namespace ovex
