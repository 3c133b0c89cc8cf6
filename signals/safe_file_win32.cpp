#include "signals/Safe_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace ovex {

namespace {

bool write_all(HANDLE file, std::string_view content) {
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so content goes out in pieces of at most 1 GiB; 2.5 GiB
        // takes three.
        const DWORD chunk = static_cast<DWORD>(left < 0x40000000u ? left : 0x40000000u);
        DWORD written = 0;
        // Zero bytes written counts as failure, or the loop might never end.
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

// A new file beside path whose name nobody else uses; INVALID_HANDLE_VALUE when none can be made.
HANDLE create_temporary(const std::wstring& path, std::wstring& temporary) {
    const std::wstring stem = path + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_wstring(attempt);
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    const std::wstring& target = path.native();
    std::wstring temporary;
    HANDLE file = create_temporary(target, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = write_all(file, content) && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    // Write-through: the call returns once the rename itself is on the disk.
    if (!written || !closed ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The step that failed says why, not the clean-up after it.
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error);
        return false;
    }
    return true;
}

} // namespace ovex
