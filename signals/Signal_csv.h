#pragma once

#include "signals/T_signaly.h"

#include <string>
#include <string_view>

namespace ovex {

// The live signals as CSV (RFC 4180 apart from the separator: CR LF line ends, fields quoted when they hold
// the separator, a quote or a line break). Each used signal takes two columns: its value, a plain number
// with the style's decimal mark, empty when the signal has no valid value; then its state as a word, which
// also says when the technician forced the signal. The value column stays numeric so that a spreadsheet can
// chart or sum it as it is, and the word beside it says why a value is missing without a legend. Header and
// state words are in the language of the signal names.

// How a spreadsheet reads numbers: with Czech or German number settings ';' between fields and ',' before
// the tenths; with English ones ',' and '.'.
struct Csv_style {
    char separator;
    char decimal_mark;
};
inline constexpr Csv_style csv_semicolons{';', ','};
inline constexpr Csv_style csv_commas{',', '.'};

// The style a setting names: "," the comma style, ";" or anything else the semicolon one.
Csv_style csv_style_named(std::string_view setting);

// The UTF-8 signature, so that spreadsheets read the Czech and German names correctly.
inline constexpr std::string_view csv_signature = "\xEF\xBB\xBF";

// A signal with a catalogue kind and a name; the spare slots are left out.
bool csv_column(int signal);
// One field, quoted when it must be.
std::string csv_field(std::string_view text, Csv_style style);
// The time column, then per used signal its name in the chosen language (trimmed) with its unit where it has
// one, and its state column.
std::string csv_header(bool german, Csv_style style);
// The time stamp, then per used signal its value and state.
std::string csv_row(std::string_view time_stamp, const T_signaly& set, bool german, Csv_style style);
// The value of one record as the row holds it; empty when the state is not a valid value.
std::string csv_value(const T_signal& record, Csv_style style);
// The state of one record as the row holds it, in Czech or German.
std::string csv_state(const T_signal& record, bool german);

} // namespace ovex
