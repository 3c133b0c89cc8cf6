/*
 * Turns control characters in text into visible escapes, so that a piece of text stays on one
 * line. The 8-bit and the UTF-8 route share escape_of for the spelling of a control byte. The
 * first goes byte by byte under a size limit; the second also looks ahead for the longer sequences
 * that separator_at finds.
 */
#include "log/Shown_text.h"

#include <cstddef>

namespace ovex {

namespace {

constexpr char digits[] = "0123456789ABCDEF";

bool is_control(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The escape of a control character, in buffer; its length.
std::size_t escape_of(unsigned char byte, char* buffer) {
    buffer[0] = '\\';
    switch (byte) {
    case '\r':
        buffer[1] = 'r';
        return 2;
    case '\n':
        buffer[1] = 'n';
        return 2;
    case '\t':
        buffer[1] = 't';
        return 2;
    default:
        buffer[1] = 'x';
        // The high four bits come first: 0x1B gives digits[1] and digits[11], so "\x1B".
        buffer[2] = digits[byte >> 4];
        buffer[3] = digits[byte & 0x0F];
        return 4;
    }
}

void append_escape(std::string& out, unsigned char byte) {
    char escape[4];
    out.append(escape, escape_of(byte, escape));
}

// The length of the UTF-8 sequence at text[at] that must be escaped, or 0.
std::size_t separator_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[at + offset]); };
    // The size is tested before a later byte is read, so a sequence cut off by the end of the text
    // counts as none.
    if (byte(0) == 0xC2 && at + 1 < text.size() && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return 2;
    if (byte(0) == 0xE2 && at + 2 < text.size() && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
        return 3;
    return 0;
}

} // namespace

std::string escaped_controls(std::string_view text) {
    std::string out;
    append_escaped_controls(out, text, std::string::npos);
    return out;
}

void append_escaped_controls(std::string& out, std::string_view text, std::size_t limit) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escape[4] = {c};
        const std::size_t length = is_control(byte) ? escape_of(byte, escape) : 1;
        // An escape goes in whole or not at all. With 9 bytes in out and a limit of 10, a tab ends
        // the loop, since 9 + 2 > 10.
        if (out.size() + length > limit)
            return;
        out.append(escape, length);
    }
}

std::string escaped_utf8_controls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (is_control(byte)) {
            append_escape(out, byte);
            ++at;
            continue;
        }
        const std::size_t separator = separator_at(utf8, at);
        if (separator == 2) {
            // In this range the second byte equals the code point: C2 85 is U+0085 and shows as
            // "\x85".
            append_escape(out, static_cast<unsigned char>(utf8[at + 1]));
        } else if (separator == 3) {
            out += static_cast<unsigned char>(utf8[at + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        } else {
            // Other multi-byte characters pass through one byte at a time, unchanged.
            out += utf8[at];
            ++at;
            continue;
        }
        at += separator;
    }
    return out;
}

} // namespace ovex
