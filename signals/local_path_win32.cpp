/*
 * Converts between text in the system's ANSI code page and the wide characters of a Windows path.
 */
#include "signals/Local_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ovex {

std::filesystem::path local_path(const std::string& system_text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (system_text.empty())
        return {};
    const int size = static_cast<int>(system_text.size());
    // The first call only measures. As size leaves out the terminating zero, so does the result,
    // and the second call fills the string exactly.
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, system_text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, system_text.data(), size, wide.data(), wide_size);
    return std::filesystem::path(wide);
}

std::string local_text(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int narrow_size = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), narrow_size, nullptr, nullptr);
    return narrow;
}

} // namespace ovex
