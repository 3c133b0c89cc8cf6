/*
 * Turns a set of signal records into CSV text, a header line and a line per time stamp. csv_header
 * and csv_row walk the signals in the same order and skip the same ones through csv_column, which
 * keeps the columns aligned. Within one file both need the same language and style. The functions
 * keep no state and only return text; putting csv_signature in front and writing the result is
 * left to the caller.
 */
#include "signals/Signal_csv.h"

#include "signals/Signal_catalogue.h"

#include <cstdlib>

namespace ovex {

namespace {

// The words of the file, in the language of the signal names.
struct Csv_words {
    std::string_view time;
    std::string_view state_column;
    std::string_view ok;
    std::string_view no_value;
    std::string_view error;
    std::string_view not_present;
    std::string_view not_used;
    std::string_view forced;
    std::string_view code;
};

// The words are matched to the fields by position, so both languages must keep the order of
// Csv_words. " (stav)" begins with a blank and "kód " ends with one because they are joined
// directly to a name and to a number.
constexpr Csv_words czech_words{"Čas",        " (stav)",  "ok",      "bez hodnoty", "chyba",
                                "nepřítomen", "nepoužit", "vynucen", "kód "};
constexpr Csv_words german_words{"Zeit",          " (Zustand)", "ok",
                                 "kein Wert",     "Fehler",     "nicht vorhanden",
                                 "nicht benutzt", "erzwungen",  "Code "};

const Csv_words& words(bool german) {
    return german ? german_words : czech_words;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Degrees only for what the names call a temperature; on/off signals read 0 or 1.
std::string_view unit_of(int signal) {
    // The literal is split in two because a hex escape takes in every hex digit that follows, and
    // the C of the unit is one.
    if (is_temperature(signal))
        return " [\xC2\xB0"
               "C]";
    if (signal_catalogue()[static_cast<std::size_t>(signal)].kind == kind_onoff)
        return " [0/1]";
    return {};
}

// Tenths as a number with one decimal, worked out on integers so no locale can change the mark.
std::string tenths_text(std::int16_t tenths, char decimal_mark) {
    // For -5 the whole part is 0, which cannot carry a sign, so the minus is added separately and
    // the result is "-0,5" with a decimal comma. Widening to int first lets abs take even -32768.
    const int value = tenths;
    const int whole = std::abs(value) / 10;
    const int tenth = std::abs(value) % 10;
    return (value < 0 ? "-" : "") + std::to_string(whole) + decimal_mark + std::to_string(tenth);
}

std::string unforced_state(const T_signal& record, const Csv_words& word) {
    switch (record.state()) {
    case state_nepo:
        return std::string(word.not_used);
    case state_nein:
        return std::string(word.no_value);
    case state_ok:
        return std::string(record.kind() == kind_nepo ? word.not_used : word.ok);
    case state_chyb:
        return std::string(word.error);
    case state_nepr:
        return std::string(word.not_present);
    default:
        return std::string(word.code) + std::to_string(record.state());
    }
}

} // namespace

Csv_style csv_style_named(std::string_view setting) {
    return trimmed(setting) == "," ? csv_commas : csv_semicolons;
}

// The signal must be 0 to 99; nothing checks it here. The catalogue's kind decides, not the
// record's, so the columns stay put when a record changes its kind.
bool csv_column(int signal) {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    return entry.kind != kind_nepo && !is_spare_slot(entry);
}

std::string csv_field(std::string_view text, Csv_style style) {
    // The closing zero ends the list for find_first_of, which reads it as a C string; it is not
    // one of the characters searched for.
    const char special[] = {style.separator, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_header(bool german, Csv_style style) {
    const Csv_words& word = words(german);
    std::string line = csv_field(word.time, style);
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!csv_column(signal))
            continue;
        const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
        const std::string name(trimmed(german ? entry.german : entry.czech));
        line += style.separator + csv_field(name + std::string(unit_of(signal)), style);
        line += style.separator + csv_field(name + std::string(word.state_column), style);
    }
    return line + "\r\n";
}

std::string csv_value(const T_signal& record, Csv_style style) {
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
        return tenths_text(record.value(), style.decimal_mark);
    }
}

std::string csv_state(const T_signal& record, bool german) {
    const Csv_words& word = words(german);
    const std::string state = unforced_state(record, word);
    // A forced value is the technician's, not the plant's: the word says so whatever the state.
    if (record.force() == 0)
        return state;
    // A forced valid value reads just "vynucen", while a forced record in error reads "vynucen:
    // chyba", so the reason for an empty value is not lost.
    if (record.state() == state_ok && record.kind() != kind_nepo)
        return std::string(word.forced);
    return std::string(word.forced) + ": " + state;
}

std::string csv_row(std::string_view time_stamp, const T_signaly& set, bool german, Csv_style style) {
    std::string line = csv_field(time_stamp, style);
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!csv_column(signal))
            continue;
        line += style.separator + csv_field(csv_value(set[signal], style), style);
        line += style.separator + csv_field(csv_state(set[signal], german), style);
    }
    return line + "\r\n";
}

} // namespace ovex
