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
        const DWORD chunk = static_cast<DWORD>(left < 0x40000000u ? left : 0x40000000u);
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

std::error_code last_error() {
    const DWORD code = GetLastError();
    return {static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT), std::system_category()};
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

std::error_code replace_refusal(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::make_error_code(std::errc::is_a_directory);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return std::make_error_code(std::errc::permission_denied);
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_error();
    CloseHandle(file);
    return {};
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           std::error_code& error) {
    error = replace_refusal(path);
    if (error)
        return false;
    const std::wstring& target = path.native();
    std::wstring temporary;
    HANDLE file = create_temporary(target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    const bool written = write_all(file, content) && FlushFileBuffers(file);
    if (!written)
        error = last_error();
    const bool closed = CloseHandle(file) != 0;
    if (written && !closed)
        error = last_error();
    // Write-through: the call returns once the rename itself is on the disk.
    if (!written || !closed ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (!error)
            error = last_error();
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    std::error_code ignored;
    return write_file_atomically(path, content, ignored);
}

} // namespace ovex
