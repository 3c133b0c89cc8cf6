#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovex {

// How a block transfer ended, for the words that tell the user.
struct Transfer_outcome {
    enum class Operation : std::uint8_t { read, write, verify };
    enum class End : std::uint8_t { completed, cancelled, aborted };

    Operation operation = Operation::read;
    End end = End::completed;
    // From the first address of the first window to the end (exclusive) of the last one worked on.
    std::uint32_t first = 0;
    std::uint32_t last_end = 0;
    // Blocks answered and taken, and their bytes (for a verify: the bytes compared).
    std::uint32_t blocks = 0;
    std::uint32_t bytes = 0;
    // For a cancelled or aborted operation: the first address not done and the bar's position then.
    std::uint32_t stopped_at = 0;
    std::uint32_t percent = 0;
    // A verify's differences; the first in address order, with its byte in the file and in the controller.
    std::uint32_t differing_bytes = 0;
    std::uint32_t differing_blocks = 0;
    std::uint32_t first_difference = 0;
    std::uint8_t file_byte = 0;
    std::uint8_t controller_byte = 0;
    std::chrono::milliseconds elapsed{0};
    // How often the link reopened the port while the transfer ran (its device lost, or the controller
    // silent), and whether the port was gone when it ended.
    std::uint32_t reconnects = 0;
    bool port_lost = false;
};

// Told once at the end of every transfer, after the progress window is hidden and before an end box.
class Transfer_observer {
public:
    virtual ~Transfer_observer() = default;
    virtual void transfer_ended(const Transfer_outcome& outcome) = 0;
};

// The line for the terminal window's text pane: a verify's result, or where a transfer stopped early.
// Nothing for a read or write that completed.
std::optional<std::string> pane_line(const Transfer_outcome& outcome);

// Beneath an end box's own words: where an aborted transfer or a cancelled write stopped and what the
// controller or the image holds now, or where a verify found the controller differing. Empty when there is
// nothing to add.
std::string box_detail(const Transfer_outcome& outcome);

// The status-bar message; subject names what was moved ("Firmware", "Configuration"). Times use the
// decimal separator the application set.
std::string status_message(const Transfer_outcome& outcome, std::string_view subject);

} // namespace ovex
