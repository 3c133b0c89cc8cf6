#pragma once

#include <string_view>

namespace ovex {

// The program's own lines, kept apart from what the controller says: a note shows in the terminal window's
// text pane marked as the program's and goes to the log file; a record goes to the log file alone, for the
// session record. Texts are UTF-8.
class Program_notes {
public:
    virtual ~Program_notes() = default;
    virtual void note(std::string_view text) = 0;
    virtual void record(std::string_view text) = 0;
};

} // namespace ovex
