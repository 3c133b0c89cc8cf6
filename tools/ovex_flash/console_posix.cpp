/*
 * Detects a terminal with isatty; the timer object does nothing on this platform.
 */
#include "tools/ovex_flash/Console.h"

#include <cstdio>
#include <unistd.h>

namespace ovex::flash_cli {

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

Fine_timer::Fine_timer() = default;
Fine_timer::~Fine_timer() = default;

} // namespace ovex::flash_cli
