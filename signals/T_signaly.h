#pragma once

#include "signals/Signal_catalogue.h"
#include "signals/T_signal.h"

#include <array>
#include <cstdint>

namespace ovex {

// All 100 signals in index order, 400 contiguous bytes: a run of records is the wire form of a block.
class T_signaly {
public:
    // Every record starts with its catalogue kind, so used signals show "..." until the first reply.
    T_signaly();

    T_signal& operator[](int index) { return records_[static_cast<std::size_t>(index)]; }
    const T_signal& operator[](int index) const { return records_[static_cast<std::size_t>(index)]; }

    // A forced entry keeps what the technician set; otherwise the record replaces it with its force cleared.
    // The force byte already in the set decides, never the incoming one. An index outside 0-99 is ignored.
    void store_unless_forced(T_signal record, int index);

    // The whole set as bytes, record 0 first.
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(&records_); }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(&records_); }

private:
    std::array<T_signal, signal_count> records_;
};

static_assert(sizeof(T_signaly) == 4 * signal_count);

// The first byte of a block's records inside a set (block 1 or 2); null for any other block number.
std::uint8_t* block_data(T_signaly& set, int block);
const std::uint8_t* block_data(const T_signaly& set, int block);

} // namespace ovex
