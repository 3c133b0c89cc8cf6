#include "tools/ovex_flash/Interrupt.h"

#include <cstdio>
#include <cstdlib>

namespace ovex::flash_cli {

// The console has sent Ctrl-C to the calling shell as well, which stops a batch by itself; the exit code
// is the one scripts know.
void end_by_interrupt(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

} // namespace ovex::flash_cli
