#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovex {

// The five check boxes of the terminal window that shape a frame line, with their first-run states.
struct Trace_options {
    bool psat_txt = true;
    bool psat_hex = false;
    bool psat_hlavicky = false;
    bool jen_prijem = true;
    bool StandardOFF = false;
};

// A line of the frame pane never holds more characters than this; longer ones are cut.
inline constexpr std::size_t max_trace_line = 1023;

// The frame pane's line for one frame (direction 0 sent, 1 received), or nothing when the options leave
// the frame out. The bytes of the line are the system's ANSI text; the window converts them. The detail
// (a text frame's text) shows its control characters escaped.
std::optional<std::string> trace_line(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                                      std::string_view label, std::string_view detail,
                                      const Trace_options& options);

} // namespace ovex
