#include "app/Ini_number.h"

#include <charconv>

namespace ovex {

namespace {

// from_chars takes neither a sign nor a prefix in base 16 and no '+' in base 10, so what it accepts whole is
// exactly the forms above.
template <typename Number> bool parse_whole(std::string_view text, Number& number, int base) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, base);
    return error == std::errc() && stop == end;
}

bool has_hex_prefix(std::string_view text) {
    return text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

std::int32_t ini_integer(std::string_view text, std::int32_t fallback) {
    if (has_hex_prefix(text)) {
        std::uint32_t bits = 0;
        return parse_whole(text.substr(2), bits, 16) ? static_cast<std::int32_t>(bits) : fallback;
    }
    std::int32_t number = 0;
    return parse_whole(text, number, 10) ? number : fallback;
}

} // namespace ovex
