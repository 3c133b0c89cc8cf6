/*
 * Builds each frame's line with the options the panes report at that moment and drops filtered
 * frames; text passes through unchanged.
 */
#include "log/Trace_log.h"

namespace ovex {

void Trace_log::log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                          std::string_view label, std::string_view detail) {
    if (const auto line = trace_line(frame, length, direction, label, detail, panes_.trace_options()))
        panes_.append_log_line(*line);
}

void Trace_log::log_text(std::string_view text) {
    panes_.append_text_line(text);
}

} // namespace ovex
