/*
 * Fills a signal set from the catalogue, merges incoming records into it and locates each block's
 * bytes.
 */
#include "signals/T_signaly.h"

namespace ovex {

T_signaly::T_signaly() {
    for (int i = 0; i < signal_count; ++i)
        (*this)[i].set_kind(signal_catalogue()[static_cast<std::size_t>(i)].kind);
}

void T_signaly::store_unless_forced(T_signal record, int index) {
    if (index < 0 || index >= signal_count)
        return;
    T_signal& entry = (*this)[index];
    if (entry.force() != 0)
        return;
    // An incoming force byte, if kept, would block every later update of this entry.
    record.set_force(0);
    entry = record;
}

std::uint8_t* block_data(T_signaly& set, int block) {
    if (block_count(block) == 0)
        return nullptr;
    // Four bytes per record: block 2 starts at signal 59, so at byte 236.
    return set.data() + 4 * block_first(block);
}

const std::uint8_t* block_data(const T_signaly& set, int block) {
    if (block_count(block) == 0)
        return nullptr;
    return set.data() + 4 * block_first(block);
}

} // namespace ovex
