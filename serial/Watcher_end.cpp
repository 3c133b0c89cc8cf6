/*
 * Turns a failed finish() into an immediate process exit, because the detached thread still uses
 * the watcher.
 */
#include "serial/Watcher_end.h"

#include <cstdio>
#include <cstdlib>

namespace ovex {

void end_watcher_or_exit(Tserial_event& watcher, const char* program, int exit_code) {
    if (watcher.finish())
        return;
    std::fprintf(stderr, "%s: the port did not close; the program ends without waiting for it\n", program);
    std::fflush(nullptr);
    // Unlike exit, runs no static destructors or atexit handlers, which could free memory under
    // that thread.
    std::_Exit(exit_code);
}

} // namespace ovex
