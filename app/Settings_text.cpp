/*
 * Recognises a settings file's encoding by its first bytes and converts its text to the system's
 * code page. Marked content is first decoded strictly into UTF-16 units, and both decoders hand
 * these to one shared step that rejects zero units and does the conversion. Unmarked content
 * passes through unchanged unless it holds a zero byte. A failure returns empty bytes with the
 * problem, never a partly converted text.
 */
#include "app/Settings_text.h"

#include <cstdint>
#include <optional>

namespace ovex {

namespace {

constexpr std::string_view utf8_signature = "\xEF\xBB\xBF";
constexpr std::string_view utf16_le_mark = "\xFF\xFE";
constexpr std::string_view utf16_be_mark = "\xFE\xFF";

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units in pairs as they stand; nothing when the length is odd or a surrogate stands alone.
std::optional<std::u16string> utf16_units(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        text += static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A valid pair is stepped over as a whole: D83D DE00 passes, while DE00 D83D fails at its
        // first unit.
        if (is_high_surrogate(text[at]) && at + 1 < text.size() && is_low_surrogate(text[at + 1]))
            ++at;
        else if (is_high_surrogate(text[at]) || is_low_surrogate(text[at]))
            return std::nullopt;
    }
    return text;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::u16string> utf8_units(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // Length 0 marks a byte that cannot start a character: 80 to BF only continue one, C0 and
        // C1 would start overlong forms, and F5 upwards would pass U+10FFFF.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || at + length > bytes.size())
            return std::nullopt;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[at + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        // The least code that needs each length, indexed by length. E0 80 80 decodes to 0, below
        // 0x800, and is refused as overlong.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        if (code >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        at += length;
    }
    return text;
}

Settings_text converted(const std::optional<std::u16string>& units) {
    if (!units)
        return {{}, Settings_text_problem::damaged_encoding};
    // A UTF-32 little-endian mark, FF FE 00 00, also begins with the UTF-16 one; the zero unit
    // left after it is caught here.
    if (units->find(u'\0') != std::u16string::npos)
        return {{}, Settings_text_problem::not_text};
    Settings_text text;
    if (!code_page_text(*units, text.bytes))
        return {{}, Settings_text_problem::foreign_characters};
    return text;
}

} // namespace

Settings_text settings_text(std::string_view content) {
    if (content.starts_with(utf16_le_mark))
        return converted(utf16_units(content.substr(utf16_le_mark.size()), false));
    if (content.starts_with(utf16_be_mark))
        return converted(utf16_units(content.substr(utf16_be_mark.size()), true));
    if (content.starts_with(utf8_signature))
        return converted(utf8_units(content.substr(utf8_signature.size())));
    // UTF-8 without its signature is not detected and passes as code page bytes.
    if (content.find('\0') != std::string_view::npos)
        return {{}, Settings_text_problem::not_text};
    return {std::string(content), Settings_text_problem::none};
}

} // namespace ovex
