#pragma once

#include <cstdio>
#include <string_view>

namespace ovex::flash_cli {

// The few things the program asks of the operating system's console, one file per system.

// Standard error is a terminal, where a progress line can be redrawn in place.
bool stderr_is_terminal();

// Writes the program's text, which is UTF-8, to the stream. A Windows console is given the characters
// themselves, whatever its code page; a pipe or a file gets the UTF-8 bytes, as on POSIX.
void write_text(std::FILE* stream, std::string_view utf8);

// Sleeps of a few milliseconds are as short as asked while this lives (the 10 ms tick needs it on Windows,
// whose default timer steps by 15.6 ms).
class Fine_timer {
public:
    Fine_timer();
    ~Fine_timer();
    Fine_timer(const Fine_timer&) = delete;
    Fine_timer& operator=(const Fine_timer&) = delete;
};

} // namespace ovex::flash_cli
