#include "tools/ovex_flash/Interrupt.h"

#include <atomic>
#include <csignal>

namespace ovex::flash_cli {

namespace {

// Lock-free, so the handler may set it (on Windows it runs on a thread of its own).
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    requested.store(true);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

void catch_interrupt() {
    std::signal(SIGINT, on_interrupt);
}

bool interrupt_requested() {
    return requested.load();
}

} // namespace ovex::flash_cli
