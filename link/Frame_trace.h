#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// How the link shows its traffic: the log window's frame pane and text pane. The application binds the
// terminal window; tests bind their own.
class Frame_trace {
public:
    virtual ~Frame_trace() = default;
    // direction: 0 sent by the program, 1 received from the controller.
    virtual void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                           std::string_view label, std::string_view detail) = 0;
    virtual void log_text(std::string_view text) = 0;
};

} // namespace ovex
