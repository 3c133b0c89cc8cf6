/*
 * Builds JSON text by appending. Each field method writes the comma and name first, then its
 * value, and str adds the braces; names are not checked for duplicates.
 */
#include "tools/ovex_flash/Json_summary.h"

#include <cstdio>

namespace ovex::flash_cli {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex_address(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
    return text;
}

void Json_object::name(std::string_view name) {
    if (!body_.empty())
        body_ += ",";
    body_ += json_string(name) + ":";
}

void Json_object::text(std::string_view field, std::string_view value) {
    name(field);
    body_ += json_string(value);
}

void Json_object::number(std::string_view field, double value) {
    name(field);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    body_ += text;
}

void Json_object::integer(std::string_view field, long long value) {
    name(field);
    body_ += std::to_string(value);
}

// The text goes in unescaped, so it must be valid JSON already.
void Json_object::raw(std::string_view field, std::string_view json) {
    name(field);
    body_ += json;
}

} // namespace ovex::flash_cli
