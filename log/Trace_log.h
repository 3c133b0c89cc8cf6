#pragma once

#include "link/Frame_trace.h"
#include "log/Trace_line.h"

#include <string_view>

namespace ovex {

// The terminal window as the trace sees it: its check boxes and its two panes.
class Log_panes {
public:
    virtual ~Log_panes() = default;
    // Read afresh for every frame, so a changed box takes effect from the next frame on.
    virtual Trace_options trace_options() const = 0;
    virtual void append_log_line(std::string_view line) = 0;
    virtual void append_text_line(std::string_view text) = 0;
};

// Builds the lines of the frame trace and hands them to the panes.
class Trace_log final : public Frame_trace {
public:
    explicit Trace_log(Log_panes& panes) : panes_(panes) {}

    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view label, std::string_view detail) override;
    void log_text(std::string_view text) override;

private:
    Log_panes& panes_;
};

} // namespace ovex
