#include "tools/ovex_flash/Interrupt.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace ovex::flash_cli {

namespace {

struct Caught {
    DWORD event;
    const char* name; // empty for Ctrl-C, which needs no word
};

constexpr Caught caught[] = {{CTRL_C_EVENT, ""},
                             {CTRL_BREAK_EVENT, "Ctrl-Break"},
                             {CTRL_CLOSE_EVENT, "the console's close"},
                             {CTRL_LOGOFF_EVENT, "the user's logoff"},
                             {CTRL_SHUTDOWN_EVENT, "the system's shutdown"}};

// Longer than the system waits for a console that is being closed; the program ends before that.
constexpr DWORD closing_wait_ms = 10000;

// Runs on a thread of its own. The system ends the process once this returns from a close, logoff or
// shutdown (or a few seconds later all the same), so it waits there for the program to end itself after the
// block in flight.
BOOL WINAPI on_console_event(DWORD event) {
    if (interrupt_requested())
        return FALSE; // the second one: the system's own handling, which ends the program at once
    for (int index = 0; index < static_cast<int>(std::size(caught)); ++index) {
        if (caught[index].event == event)
            note_interrupt(index);
    }
    if (!interrupt_requested())
        return FALSE;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(closing_wait_ms);
    return TRUE;
}

} // namespace

// A pipe whose reader has gone fails the write with an error, which is let go; Windows sends no signal.
void catch_interrupt() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

std::string interrupt_cause() {
    const int index = noted_interrupt();
    return index >= 0 ? caught[index].name : "";
}

// The console's events have no exit code of their own; scripts know 130.
int interrupt_exit_code() {
    return 130;
}

// The console has sent Ctrl-C or Ctrl-Break to the calling shell as well, which stops a batch by itself; the
// exit code is the one scripts know.
void end_by_interrupt(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

} // namespace ovex::flash_cli
