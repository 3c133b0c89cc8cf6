#pragma once

#include "serial/Tserial_event.h"

namespace ovex {

// A port's watcher thread must be gone before the memory it uses is freed. One stuck in the system past its
// stop limit cannot be waited for, so the process ends here with exit_code, its output flushed, and the
// memory stays. program names the program in the line told on standard error.
void end_watcher_or_exit(Tserial_event& watcher, const char* program, int exit_code);

} // namespace ovex
