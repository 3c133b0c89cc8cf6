#include "tools/ovex_flash/Signal_table.h"

#include "signals/Signal_csv.h"
#include "tools/ovex_flash/Json_summary.h"

#include <algorithm>
#include <cstdio>

namespace ovex::flash_cli {

namespace {

// Removes spaces only, and only at the end; a text of nothing but spaces becomes empty.
std::string trimmed(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// Characters, not bytes: names are UTF-8.
std::size_t shown_width(std::string_view text) {
    // UTF-8 continuation bytes have the top bits 10 and are left out: "č" is 0xC4 0x8D and counts
    // as one.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A text wider than the column is kept whole, never cut.
std::string padded(const std::string& text, std::size_t width) {
    const std::size_t shown = shown_width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

// Inner quotes are doubled, so a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The state alone; whether it is forced has a column of its own.
std::string state_word(T_signal record, bool german) {
    record.set_force(0);
    return csv_state(record, german);
}

std::string forced_word(bool german) {
    T_signal forced;
    forced.set_kind(kind_onoff);
    forced.set_state(state_ok);
    forced.set_force(1);
    return csv_state(forced, german);
}

} // namespace

std::vector<Signal_row> signal_rows(const Signal_values& values, bool german) {
    std::vector<Signal_row> rows;
    for (int number = 0; number < signal_count; ++number) {
        const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(number)];
        if (is_spare_slot(entry))
            continue;
        Signal_row row{number, trimmed(german ? entry.german : entry.czech), {}, {}};
        const std::optional<T_signal>& record = values[static_cast<std::size_t>(number)];
        if (record) {
            row.value = trimmed(record->value_text().value_or(""));
            row.state = state_word(*record, german);
            row.forced = record->force() != 0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string signal_table(const std::vector<Signal_row>& rows, bool german) {
    std::size_t name_width = 4;
    std::size_t value_width = 5;
    std::size_t state_width = 5;
    for (const Signal_row& row : rows) {
        name_width = std::max(name_width, shown_width(row.name));
        value_width = std::max(value_width, shown_width(row.value));
        state_width = std::max(state_width, shown_width(row.state));
    }
    const std::string forced = forced_word(german);
    std::string out = "  #  " + padded("name", name_width) + "  " + padded("value", value_width) + "  " +
                      padded("state", state_width) + "  forced\n";
    for (const Signal_row& row : rows) {
        char number[8];
        std::snprintf(number, sizeof number, "%3d", row.number);
        std::string line = std::string(number) + "  " + padded(row.name, name_width) + "  " +
                           padded(row.value, value_width) + "  " + padded(row.state, state_width) + "  " +
                           (row.forced ? forced : std::string());
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string signal_csv(const std::vector<Signal_row>& rows) {
    std::string out = "number,name,value,state,forced\n";
    for (const Signal_row& row : rows)
        out += std::to_string(row.number) + "," + csv_field(row.name) + "," + csv_field(row.value) + "," +
               csv_field(row.state) + "," + (row.forced ? "1" : "0") + "\n";
    return out;
}

std::string signal_json(const std::vector<Signal_row>& rows) {
    std::string out = "[";
    for (const Signal_row& row : rows) {
        Json_object item;
        item.integer("number", row.number);
        item.text("name", row.name);
        item.text("value", row.value);
        item.text("state", row.state);
        item.raw("forced", row.forced ? "true" : "false");
        out += (out.size() > 1 ? "," : "") + item.str();
    }
    return out + "]";
}

} // namespace ovex::flash_cli
