#include "tools/ovex_flash/Interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace ovex::flash_cli {

void end_by_interrupt(int exit_code) {
    std::fflush(nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(exit_code);
}

} // namespace ovex::flash_cli
