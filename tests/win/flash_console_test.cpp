// ovex-flash.exe in a console, as a technician starts it from the command prompt: what the console shows,
// read back from its screen; and its --json summary in a file. The test program must run in a console itself
// (scripts/test_windows.sh gives it one under Wine through a pseudo-terminal); the console keeps its own code
// page, the OEM one.
#include "signals/Signal_catalogue.h"
#include "support/temp_dir.h"
#include "tests/win/flash_run.h"
#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ovex {
namespace {

using test::utf16;
using test::utf8;

std::wstring trimmed(std::wstring text) {
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

class Console_screen {
public:
    Console_screen()
        : out_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Console_screen() {
        if (out_ != INVALID_HANDLE_VALUE)
            CloseHandle(out_);
    }
    Console_screen(const Console_screen&) = delete;
    Console_screen& operator=(const Console_screen&) = delete;

    bool present() const {
        CONSOLE_SCREEN_BUFFER_INFO info;
        return out_ != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out_, &info);
    }

    // An empty screen with room for the whole signal table, the cursor at its top.
    void clear() {
        SetConsoleScreenBufferSize(out_, COORD{160, 300});
        const CONSOLE_SCREEN_BUFFER_INFO now = info();
        DWORD written = 0;
        FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(now.dwSize.X * now.dwSize.Y), COORD{0, 0},
                                    &written);
        SetConsoleCursorPosition(out_, COORD{0, 0});
    }

    // The lines from the top down to the cursor's.
    std::vector<std::wstring> lines() const {
        const CONSOLE_SCREEN_BUFFER_INFO now = info();
        std::vector<std::wstring> text;
        for (SHORT row = 0; row <= now.dwCursorPosition.Y; ++row) {
            std::wstring line(static_cast<std::size_t>(now.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(out_, line.data(), static_cast<DWORD>(line.size()), COORD{0, row},
                                        &read);
            line.resize(read);
            text.push_back(trimmed(line));
        }
        return text;
    }

    unsigned code_page() const { return GetConsoleOutputCP(); }

private:
    CONSOLE_SCREEN_BUFFER_INFO info() const {
        CONSOLE_SCREEN_BUFFER_INFO now{};
        GetConsoleScreenBufferInfo(out_, &now);
        return now;
    }

    HANDLE out_;
};

bool valid_utf8(const std::string& text) {
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::wstring catalogue_name(int signal) {
    std::string name(signal_catalogue()[static_cast<std::size_t>(signal)].czech);
    name.erase(name.find_last_not_of(' ') + 1);
    return utf16(name);
}

TEST(Flash_in_console, signal_names_show_their_letters_and_the_table_columns_line_up) {
    Console_screen screen;
    ASSERT_TRUE(screen.present()) << "this test needs a console (scripts/test_windows.sh runs it in one)";
    test::Sim_peer peer;
    ASSERT_TRUE(peer.started()) << peer.why();
    screen.clear();
    const unsigned code_page = screen.code_page();
    ASSERT_EQ(test::run_flash(L"--port COM7 signals").code, 0u);
    const std::vector<std::wstring> lines = screen.lines();
    std::string shown;
    for (const std::wstring& line : lines)
        shown += utf8(line) + "\n";
    const std::string on_screen =
        "console code page " + std::to_string(code_page) + ", the screen:\n" + shown;

    std::size_t header = 0;
    while (header < lines.size() && lines[header].rfind(L"  #  name", 0) != 0)
        ++header;
    ASSERT_LT(header, lines.size()) << "no table heading; " << on_screen;
    const std::size_t value_column = lines[header].find(L"  value") + 2;
    const std::size_t state_column = lines[header].find(L"  state") + 2;
    int rows = 0;
    std::string wrong;
    for (std::size_t at = header + 1; at < lines.size(); ++at) {
        const std::wstring& line = lines[at];
        if (line.size() < 5)
            continue;
        const int signal = std::stoi(line.substr(0, 3));
        ++rows;
        // "  1  TEPLOTA ZÓNA 1 VÝSTUP     48.5  ok": the name as the catalogue spells it, and the value
        // and state starting under their headings whatever letters the name has.
        const std::wstring name = catalogue_name(signal);
        if (line.substr(5, name.size()) != name)
            wrong += "signal " + std::to_string(signal) + ": not its name\n";
        else if (line.size() > state_column && (line.substr(value_column - 2, 2) != L"  " ||
                                                line[state_column - 1] != L' ' || line[state_column] == L' '))
            wrong += "signal " + std::to_string(signal) + ": value or state not under its heading\n";
    }
    EXPECT_EQ(wrong, "") << on_screen;
    EXPECT_GT(rows, 50) << on_screen;
}

} // namespace
} // namespace ovex

namespace ovex {
namespace {

// The summary names the file as the technician typed it, letters outside the system's code page too.
TEST(Flash_json, the_summary_is_utf8_and_names_the_file_whatever_its_letters) {
    test::Temp_dir dir;
    for (const std::wstring name : {L"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148.hex",
                                    L"\u0422\u0435\u0441\u0442.hex"}) {
        const std::filesystem::path file = dir.path() / name;
        const std::string json = test::run_flash(L"--json --port COM7 verify \"" + file.wstring() + L"\"",
                                                 dir.path() / L"out.json")
                                     .out;
        SCOPED_TRACE(utf8(name));
        EXPECT_TRUE(valid_utf8(json)) << json;
        EXPECT_EQ(json.rfind("{\"command\":\"verify\",\"file\":\"", 0), 0u) << json;
        EXPECT_NE(json.find(utf8(name) + "\","), std::string::npos) << json;
        EXPECT_NE(json.find("\"result\":\"file-error\""), std::string::npos) << json;
    }
}

} // namespace
} // namespace ovex
