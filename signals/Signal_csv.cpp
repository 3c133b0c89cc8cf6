/*
 * Turns a signal set into CSV text, one header line and one line per row. csv_header and csv_row
 * both walk the signal numbers upward and ask csv_column which take part, so their columns line up
 * only while both keep to that test. It reads the catalogue, not the live record, so a record
 * whose kind is changed keeps its two columns.
 */
#include "signals/Signal_csv.h"

#include "signals/Signal_catalogue.h"

#include <cstdlib>

namespace ovex {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

const char* unit_of(std::uint8_t kind) {
    switch (kind) {
    case kind_tepl:
        // The literal is split because C is a hex digit and would otherwise be read as part of the
        // \xB0 escape.
        return " [\xC2\xB0"
               "C]";
    case kind_onoff:
        return " [0/1]";
    default:
        return "";
    }
}

// Tenths as a number with one decimal, worked out on integers so no locale can change the separator.
std::string tenths_text(std::int16_t tenths) {
    const int value = tenths;
    const int whole = std::abs(value) / 10;
    const int tenth = std::abs(value) % 10;
    // The sign is added separately because -3 / 10 is 0 and would lose it: -3 gives "-0.3".
    return (value < 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(tenth);
}

} // namespace

bool csv_column(int signal) {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    return entry.kind != kind_nepo && !is_spare_slot(entry);
}

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_header(bool german) {
    std::string line = "Time";
    const char* state_word = german ? " (Zustand)" : " (stav)";
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!csv_column(signal))
            continue;
        const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
        const std::string name(trimmed(german ? entry.german : entry.czech));
        // The unit follows the catalogue kind, while csv_value formats by the record's own kind.
        line += ',' + csv_field(name + unit_of(entry.kind));
        line += ',' + csv_field(name + state_word);
    }
    return line + "\r\n";
}

std::string csv_value(const T_signal& record) {
    if (record.state() != state_ok)
        return {};
    switch (record.kind()) {
    case kind_nepo:
        return {};
    case kind_onoff:
        return record.on_off().on() ? "1" : "0";
    case kind_vent:
        return std::to_string(record.value());
    default: // temperatures, and any kind the terminal does not know, as the display reads them
        return tenths_text(record.value());
    }
}

std::string csv_state(const T_signal& record) {
    switch (record.state()) {
    case state_nepo:
        return "not used";
    case state_nein:
        return "no value";
    case state_ok:
        // A kind 0 record has an empty value even in state ok, so the word must explain the gap.
        return record.kind() == kind_nepo ? "not used" : "ok";
    case state_chyb:
        return "error";
    case state_nepr:
        return "not present";
    default:
        // The state is a signed 4-bit field, so a stored 15 reads "code -1".
        return "code " + std::to_string(record.state());
    }
}

std::string csv_row(std::string_view time_stamp, const T_signaly& set) {
    std::string line = csv_field(time_stamp);
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!csv_column(signal))
            continue;
        line += ',' + csv_value(set[signal]);
        line += ',' + csv_state(set[signal]);
    }
    return line + "\r\n";
}

} // namespace ovex
