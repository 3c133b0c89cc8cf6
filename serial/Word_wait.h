#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ovex {

// The system's wait on a 32-bit word: one call to sleep, none to wake while nobody sleeps on it. Its own file
// per system (word_wait_posix.cpp, word_wait_win32.cpp).

// Sleeps while word holds expected, until woken or the deadline has passed; it may also return early, so
// callers look again at what they wait for.
void wait_on_word(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                  std::chrono::steady_clock::time_point deadline);

// Wakes one thread sleeping on word, if any; the word has been changed first.
void wake_on_word(std::atomic<std::uint32_t>& word);

} // namespace ovex
