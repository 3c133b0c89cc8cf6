#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace ovex::test {

std::wstring utf16(std::string_view utf8);
std::string utf8(const std::wstring& wide);

struct Flash_run {
    // WAIT_TIMEOUT when the program did not end in time, ~0 when it could not be started.
    DWORD code;
    // What it wrote to its standard output, when that went to a file.
    std::string out;
};

// Runs ovex-flash.exe, built beside the tests, as a command prompt or a script starts it: in this process's
// console when out_file is empty, else with its standard output in out_file.
Flash_run run_flash(const std::wstring& arguments, const std::filesystem::path& out_file = {});

} // namespace ovex::test
