/*
 * Turns UTF-16 text into UTF-8 one character at a time, choosing one to four bytes by the size of
 * the code. It replaces whatever bytes held and returns true for every input.
 */
#include "app/Settings_text.h"

namespace ovex {

// The program's 8-bit text on Linux is UTF-8, which holds every character.
bool code_page_text(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    // Only a lower bound: characters from 0x80 up take more bytes than units, and the string
    // grows.
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size())
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            // 0xE9 gives 0xC3, 0xA9: the top bits, then the low six.
            bytes += static_cast<char>(0xC0 | code >> 6);
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | code >> 12);
            bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // 0x1F600 gives 0xF0, 0x9F, 0x98, 0x80.
            bytes += static_cast<char>(0xF0 | code >> 18);
            bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

} // namespace ovex
