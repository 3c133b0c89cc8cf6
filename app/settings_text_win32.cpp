#include "app/Settings_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ovex {

// The ANSI code page, as the program reads and writes its settings; a character it lacks is not replaced by a
// look-alike or a question mark, the text is not taken.
bool code_page_text(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    if (text.empty())
        return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int count = static_cast<int>(text.size());
    // A system whose ANSI code page is UTF-8 holds every character, and the call takes no question then.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lacking = FALSE;
    BOOL* asked = utf8 ? nullptr : &lacking;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, count, nullptr, 0, nullptr, asked);
    if (size <= 0 || lacking)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, flags, wide, count, bytes.data(), size, nullptr, asked);
    return !lacking;
}

} // namespace ovex
