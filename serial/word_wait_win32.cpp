#include "serial/Word_wait.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ovex {

namespace {

volatile void* address_of(const std::atomic<std::uint32_t>& word) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return const_cast<std::atomic<std::uint32_t>*>(&word);
}

} // namespace

// The system counts the time-out in whole milliseconds; rounded up, so it never ends before the deadline.
void wait_on_word(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                  std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    std::uint32_t compare = expected;
    ::WaitOnAddress(address_of(word), &compare, sizeof compare, static_cast<DWORD>(milliseconds));
}

void wake_on_word(std::atomic<std::uint32_t>& word) {
    ::WakeByAddressSingle(const_cast<std::atomic<std::uint32_t>*>(&word));
}

} // namespace ovex
