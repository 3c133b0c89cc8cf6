#include "app/Settings_location.h"
#include "app/program_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace ovex {

namespace fs = std::filesystem;

namespace {

// The variable's value, read wide: a profile folder's name may hold letters the ANSI code page lacks.
fs::path folder_variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

} // namespace

fs::path program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        // A name cut short fills the whole buffer: retry with room to spare.
        if (length < size)
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

Settings_environment system_settings_environment() {
    const fs::path local = folder_variable(L"LOCALAPPDATA");
    Settings_environment environment;
    environment.program = program_path();
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        const fs::path folder = folder_variable(name);
        if (!folder.empty())
            environment.system_folders.push_back(folder);
    }
    if (!local.empty()) {
        environment.config_folder = local / L"OVEX terminal";
        environment.log_folder = local / L"OVEX terminal" / L"logs";
        // Earlier versions kept the file in LOCALAPPDATA itself and its logs beside it.
        environment.old_settings = local / settings_file_name;
        environment.old_log_folders.push_back(local / L"logs");
    }
    return environment;
}

// A read-only file cannot be replaced, and the folder's rights may forbid writing it.
bool file_writable(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool same_name(const fs::path& a, const fs::path& b) {
    const std::wstring& left = a.native();
    const std::wstring& right = b.native();
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

} // namespace ovex
