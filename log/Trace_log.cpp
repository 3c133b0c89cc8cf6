#include "log/Trace_log.h"

#include "log/Shown_text.h"

namespace ovex {

void Trace_log::log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                          std::string_view label, std::string_view detail) {
    if (const auto line = trace_line(frame, length, direction, label, detail, panes_.trace_options()))
        panes_.append_log_line(*line);
}

void Trace_log::log_text(std::string_view text) {
    // The text ends at its first zero. What the controller sends never makes a line of its own, nor drives a
    // terminal that shows the log.
    panes_.append_text_line(escaped_controls(text.substr(0, text.find('\0'))));
}

} // namespace ovex
