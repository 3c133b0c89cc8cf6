/*
 * Asks for the console mode, which fails when standard error is redirected, and raises the timer
 * resolution.
 */
#include "tools/ovex_flash/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <timeapi.h>

namespace ovex::flash_cli {

bool stderr_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Fine_timer::Fine_timer() {
    timeBeginPeriod(1);
}

Fine_timer::~Fine_timer() {
    timeEndPeriod(1);
}

} // namespace ovex::flash_cli
