#pragma once

#include <cstdint>

namespace ovex::flash_cli {

// The port as the link leaves it after a tick.
struct Port_look {
    // Open, but its device hung up or went away (an adapter pulled out).
    bool lost = false;
    // Opens of the port by the link so far.
    std::uint32_t opens = 0;
    // Frames received so far.
    unsigned long frames = 0;
};

// What the port did that the user must hear of at once.
enum class Port_turn { none, lost, back };

// Follows the port from tick to tick during a command. A lost port is told on the tick it went, long before
// the transfer's time-outs run out; a port the link reopened is counted, and told once the controller
// answers on it again.
class Port_watch {
public:
    // When the controller first answered.
    void start(const Port_look& look);
    Port_turn follow(const Port_look& look);
    // Reopens by the link since start.
    std::uint32_t reconnects() const { return reconnects_; }

private:
    std::uint32_t opens_ = 0;
    unsigned long frames_at_reopen_ = 0;
    std::uint32_t reconnects_ = 0;
    bool lost_told_ = false;
    bool waiting_for_answer_ = false;
};

} // namespace ovex::flash_cli
