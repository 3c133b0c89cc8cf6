#pragma once

namespace ovex::flash_cli {

// Ctrl-C: the first one is taken as a request to cancel, which the program serves at its next tick; a
// second one ends the program at once, as the system does by default.
void catch_interrupt();
bool interrupt_requested();

} // namespace ovex::flash_cli
