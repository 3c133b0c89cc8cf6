#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovex::test {

// Reads CSV as a spreadsheet's import does with the given field separator: fields split at the separator
// outside quotes, "" inside quotes is a quote, a record ends at CR LF or LF outside quotes.
inline std::vector<std::vector<std::string>> read_csv(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

// A cell read as a number the way a spreadsheet with the given decimal mark reads it: an optional minus,
// digits, and the mark followed by digits. Anything else (the other mark too) stays text: nothing.
inline std::optional<double> number_in(std::string_view cell, char decimal_mark) {
    std::size_t at = 0;
    const bool negative = !cell.empty() && cell[0] == '-';
    at += negative ? 1 : 0;
    double value = 0;
    std::size_t digits = 0;
    for (; at < cell.size() && std::isdigit(static_cast<unsigned char>(cell[at])); ++at, ++digits)
        value = value * 10 + (cell[at] - '0');
    if (digits == 0)
        return std::nullopt;
    if (at < cell.size() && cell[at] == decimal_mark) {
        double scale = 0.1;
        std::size_t fraction = 0;
        for (++at; at < cell.size() && std::isdigit(static_cast<unsigned char>(cell[at])); ++at, ++fraction) {
            value += (cell[at] - '0') * scale;
            scale /= 10;
        }
        if (fraction == 0)
            return std::nullopt;
    }
    if (at != cell.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace ovex::test
