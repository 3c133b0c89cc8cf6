/*
 * Turns an error code into UTF-8 text, asking Windows for the wording of system errors.
 */
#include "signals/System_error.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ovex {

namespace {

std::string utf8_of(const std::wstring& wide) {
    // The first call only measures. The explicit length means no terminator is counted or written.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

} // namespace

std::string error_words(const std::error_code& error) {
    // Only values of the system category are Windows error numbers that FormatMessageW can look
    // up.
    if (error.category() != std::system_category())
        return error.message();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring wide = length != 0 ? std::wstring(text, length) : std::wstring();
    // FormatMessageW allocated this buffer, so LocalFree must release it, after the copy into
    // wide.
    if (text != nullptr)
        LocalFree(text);
    // System messages usually end in a full stop and a line break.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "System error " + std::to_string(error.value());
    return utf8_of(wide);
}

} // namespace ovex
