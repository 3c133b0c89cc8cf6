#pragma once

namespace ovex::flash_cli {

// Ctrl-C: the first one is taken as a request to cancel, which the program serves at its next tick; a
// second one ends the program at once, as the system does by default.
void catch_interrupt();
bool interrupt_requested();

// Ends the program as Ctrl-C ends it by default once it has told what it did, so that a calling shell sees
// the interrupt and stops too (a loop over files does not go on to the next one). Where the system has no
// such ending, or the interrupt is ignored, the program exits with exit_code. One file per system.
[[noreturn]] void end_by_interrupt(int exit_code);

} // namespace ovex::flash_cli
