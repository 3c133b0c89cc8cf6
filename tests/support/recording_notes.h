#pragma once

#include "log/Program_notes.h"

#include <string>
#include <vector>

namespace ovex::test {

// Stands in for the terminal window's share of the program's own lines and keeps them.
class Recording_notes : public Program_notes {
public:
    void note(std::string_view text) override { notes.emplace_back(text); }
    void record(std::string_view text) override { records.emplace_back(text); }

    std::vector<std::string> notes;
    std::vector<std::string> records;
};

} // namespace ovex::test
