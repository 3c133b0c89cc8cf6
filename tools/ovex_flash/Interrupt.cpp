#include "tools/ovex_flash/Interrupt.h"

#include <atomic>

namespace ovex::flash_cli {

namespace {

// Lock-free, so a handler may set it (on Windows it runs on a thread of its own).
std::atomic<int> noted{-1};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void note_interrupt(int cause) {
    int none = -1;
    noted.compare_exchange_strong(none, cause);
}

int noted_interrupt() {
    return noted.load();
}

bool interrupt_requested() {
    return noted_interrupt() >= 0;
}

} // namespace ovex::flash_cli
