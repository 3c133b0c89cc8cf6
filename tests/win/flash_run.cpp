/*
 * Runs the flash program as a child process and hands back its exit code, with its standard output
 * when the caller names a file for it. run_flash joins the quoted program path and the arguments
 * into one command line, and both ways of starting the child end in wait_for, which also closes
 * its handles. The output file is read only after that wait, so it holds what the child wrote up
 * to its end.
 */
#include "tests/win/flash_run.h"

#include "support/temp_dir.h"

namespace ovex::test {

namespace {

constexpr DWORD run_limit_ms = 120'000;

// The program's path is a Unix one, which Wine shows on drive Z:.
std::wstring program_command() {
    std::wstring program = utf16(std::string("Z:") + OVEX_FLASH_PROGRAM);
    for (wchar_t& c : program) {
        if (c == L'/')
            c = L'\\';
    }
    return L"\"" + program + L"\" ";
}

DWORD wait_for(const PROCESS_INFORMATION& process) {
    // This value stays when the wait does not succeed, so a child killed at the limit is reported
    // as WAIT_TIMEOUT and not as the 1 passed to TerminateProcess.
    DWORD code = WAIT_TIMEOUT;
    if (WaitForSingleObject(process.hProcess, run_limit_ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

} // namespace

std::wstring utf16(std::string_view utf8) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty text gives size 0 and an empty result.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

Flash_run run_flash(const std::wstring& arguments, const std::filesystem::path& out_file) {
    std::wstring command = program_command() + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (out_file.empty()) {
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return {~DWORD{0}, "cannot start ovex-flash.exe"};
        return {wait_for(process), {}};
    }
    // The TRUE makes the file handle inheritable; the child gets it only because CreateProcessW
    // below is also told to inherit handles.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return {~DWORD{0}, "cannot create " + utf8(out_file.wstring())};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The child holds its own inherited copy. Closing ours before the check covers the failed
    // start too.
    CloseHandle(out);
    if (!started)
        return {~DWORD{0}, "cannot start ovex-flash.exe"};
    const DWORD code = wait_for(process);
    return {code, read_file(out_file)};
}

} // namespace ovex::test
