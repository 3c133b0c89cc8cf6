#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ovex {

inline constexpr int signal_count = 100;

// One signal of the controller: the kind it starts with and its display names (UTF-8), shown exactly as
// stored, trailing spaces included.
struct Signal_entry {
    std::uint8_t kind;
    std::string_view czech;
    std::string_view german;
};

const std::array<Signal_entry, signal_count>& signal_catalogue();

// A spare slot gets no row on screen and is never refreshed (signal 79 still carries the scheme number).
bool is_spare_slot(const Signal_entry& entry);

// A signal of the temperature kind whose names call it a temperature (Czech "TEPLOTA ...", German
// "... TEMPERATUR"): its tenths are degrees Celsius. The other signals of that kind carry tenths of something
// else (a zone's program, the blocking time left, the solar consumer, a blocking limit), so no unit is
// claimed for them.
bool is_temperature(int signal);

// The set travels in two blocks: 1 holds signals 0-58, 2 holds 59-99. Any other block number has no records.
int block_first(int block);
int block_count(int block);
int block_bytes(int block);

} // namespace ovex
