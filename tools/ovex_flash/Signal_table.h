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
    // In the language of the names ("ok", "chyba"; "ok", "Fehler"), as the terminal's recordings say it.
    std::string state;
    // The controller reports the signal forced by the terminal.
    bool forced = false;
};

// The rows in number order, spare slots left out. Names and state words in German or Czech, names without
// their trailing blanks.
std::vector<Signal_row> signal_rows(const Signal_values& values, bool german);

// A forced signal shows the word for it in its last column, in the language of the names.
std::string signal_table(const std::vector<Signal_row>& rows, bool german);
// A header line and one line per row; fields with a comma or a quote are quoted.
std::string signal_csv(const std::vector<Signal_row>& rows);
std::string signal_json(const std::vector<Signal_row>& rows);

} // namespace ovex::flash_cli
