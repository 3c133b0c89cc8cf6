#pragma once

#include "signals/Signal_catalogue.h"
#include "signals/T_signal.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ovex::flash_cli {

// The live signals of one poll, by number; a signal whose block did not come is empty.
using Signal_values = std::array<std::optional<T_signal>, signal_count>;

struct Signal_row {
    int number;
    std::string name;
    std::string value;
    std::string state;
};

// The rows in number order, spare slots left out. Names in German or Czech, without their trailing blanks.
std::vector<Signal_row> signal_rows(const Signal_values& values, bool german);

std::string signal_table(const std::vector<Signal_row>& rows);
// A header line and one line per row; fields with a comma or a quote are quoted.
std::string signal_csv(const std::vector<Signal_row>& rows);
std::string signal_json(const std::vector<Signal_row>& rows);

} // namespace ovex::flash_cli
