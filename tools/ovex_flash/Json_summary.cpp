#include "tools/ovex_flash/Json_summary.h"

#include <algorithm>
#include <cstdio>

namespace ovex::flash_cli {

namespace {

// The length of the well-formed UTF-8 character that starts the text, or 0 when none does (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t utf8_length(std::string_view text) {
    const auto at = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t index = 2; index < length; ++index) {
        if (at(index) < 0x80 || at(index) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A reader of the summary is promised UTF-8: bytes that are none (a POSIX file name in
            // another encoding) each stand as U+FFFD.
            const std::size_t length = utf8_length(text.substr(at));
            out += length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(at, length);
            at += std::max<std::size_t>(length, 1);
            continue;
        }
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
        ++at;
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
