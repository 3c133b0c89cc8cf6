#include "serial/Word_wait.h"

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovex {

namespace {

// std::atomic<std::uint32_t> is the bare word, as the futex needs it.
std::uint32_t* address_of(const std::atomic<std::uint32_t>& word) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&word));
}

} // namespace

// The bitset form takes an absolute time on CLOCK_MONOTONIC, which steady_clock is here: no clock is read to
// turn the deadline into a time-out, and a wait cut short by a signal resumes against the same deadline.
void wait_on_word(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                  std::chrono::steady_clock::time_point deadline) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    if (since.count() <= 0)
        return;
    const timespec until{static_cast<time_t>(since.count() / 1'000'000'000),
                         static_cast<long>(since.count() % 1'000'000'000)};
    while (::syscall(SYS_futex, address_of(word), FUTEX_WAIT_BITSET_PRIVATE, expected, &until, nullptr,
                     FUTEX_BITSET_MATCH_ANY) != 0 &&
           errno == EINTR) {
    }
}

void wake_on_word(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace ovex
