#pragma once

#include "log/Trace_log.h"

#include <string>
#include <string_view>
#include <vector>

namespace ovex::test {

// The terminal window's two panes as lists of lines, with the options a test sets.
class Recording_panes : public Log_panes {
public:
    Trace_options trace_options() const override { return options; }
    void append_log_line(std::string_view line) override { log.emplace_back(line); }
    void append_text_line(std::string_view text) override { txt.emplace_back(text); }

    Trace_options options;
    std::vector<std::string> log;
    std::vector<std::string> txt;
};

} // namespace ovex::test
