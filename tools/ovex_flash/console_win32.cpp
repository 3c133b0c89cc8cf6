#include "tools/ovex_flash/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>
#include <timeapi.h>

#include <algorithm>
#include <string>

namespace ovex::flash_cli {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Invalid sequences become U+FFFD.
std::wstring utf16_of(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

} // namespace

bool stderr_is_terminal() {
    return is_console(GetStdHandle(STD_ERROR_HANDLE));
}

// A console shows bytes in its own code page (the OEM one, 852 on a Czech system), where UTF-8 is garbage:
// it is given UTF-16 instead, which needs no code page at all and leaves the console's own setting alone.
void write_text(std::FILE* stream, std::string_view utf8) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!is_console(handle)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = utf16_of(utf8);
    // The console takes a limited amount at once.
    constexpr std::size_t piece = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t count = std::min(piece, wide.size() - at);
        // A character of two UTF-16 units goes out whole.
        if (at + count < wide.size() && wide[at + count - 1] >= 0xD800 && wide[at + count - 1] < 0xDC00)
            --count;
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr))
            return;
        at += count;
    }
}

Fine_timer::Fine_timer() {
    timeBeginPeriod(1);
}

Fine_timer::~Fine_timer() {
    timeEndPeriod(1);
}

} // namespace ovex::flash_cli
