#pragma once

#include <string>

namespace ovex::flash_cli {

// Ctrl-C, and what ends a program the same way: SIGTERM and SIGHUP (the terminal or the ssh session gone)
// on POSIX, Ctrl-Break and the console's close on Windows. The first one is taken as a request to cancel,
// which the program serves at its next tick; a second one ends the program at once, as the system does by
// default. An output that has been closed (a pipe whose reader has gone) never ends the program: what cannot
// be written there is let go. One file per system.
void catch_interrupt();
bool interrupt_requested();

// What was caught, for the words: empty for Ctrl-C, else "SIGTERM", "SIGHUP", "Ctrl-Break", ...
std::string interrupt_cause();
// The exit code that tells what ended the program: 130 for Ctrl-C, on POSIX 128 and the signal's number for
// the others (129 SIGHUP, 143 SIGTERM), as a shell reports a program the signal ended.
int interrupt_exit_code();

// Ends the program as the interrupt caught ends it by default once it has told what it did, so that a
// calling shell sees the interrupt and stops too (a loop over files does not go on to the next one). Where
// the system has no such ending, or the signal is ignored, the program exits with exit_code.
[[noreturn]] void end_by_interrupt(int exit_code);

// Shared by the systems' files: the interrupt caught, by its index in the system's own list; the first one
// counts. Safe in a signal handler.
void note_interrupt(int cause);
int noted_interrupt();

} // namespace ovex::flash_cli
