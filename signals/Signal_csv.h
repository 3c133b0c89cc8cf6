#pragma once

#include "signals/T_signaly.h"

#include <string>
#include <string_view>

namespace ovex {

// The live signals as CSV (RFC 4180: comma separated, CR LF line ends, fields quoted when they hold a comma,
// a quote or a line break). Each used signal takes two columns: its value, a plain number in the C locale
// whatever the user's decimal separator, empty when the signal has no valid value; then its state as a word.
// The value column stays numeric so that a spreadsheet can chart or sum it as it is, and the word beside it
// says why a value is missing without a legend.

// The UTF-8 signature, so that spreadsheets read the Czech and German names correctly.
inline constexpr std::string_view csv_signature = "\xEF\xBB\xBF";

// A signal with a catalogue kind and a name; the spare slots are left out.
bool csv_column(int signal);
// One field, quoted when it must be.
std::string csv_field(std::string_view text);
// "Time", then per used signal its name in the chosen language (trimmed) with its unit, and its state column.
std::string csv_header(bool german);
// The time stamp, then per used signal its value and state.
std::string csv_row(std::string_view time_stamp, const T_signaly& set);
// The value of one record as the row holds it; empty when the state is not a valid value.
std::string csv_value(const T_signal& record);
// The state of one record as the row holds it.
std::string csv_state(const T_signal& record);

} // namespace ovex
