/*
 * Converts the block record between its fields and its byte layout, shifting byte by byte so that
 * the host's byte order does not matter.
 */
#include "flash/T_kom_data.h"

#include <algorithm>

namespace ovex {

namespace {

void put_le32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t le32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

} // namespace

std::array<std::uint8_t, T_kom_data::header_size + T_kom_data::block_max>
T_kom_data::encode(std::uint32_t data_count) const {
    std::array<std::uint8_t, header_size + block_max> out{};
    put_le32(out.data(), len);
    put_le32(out.data() + 4, address);
    put_le32(out.data() + 8, status);
    // The array has its full 268 bytes whatever data_count is; those after the copied data stay 0.
    std::copy_n(data.begin(), std::min(data_count, block_max), out.begin() + header_size);
    return out;
}

T_kom_data T_kom_data::decode(const std::uint8_t* bytes, std::uint32_t size) {
    std::array<std::uint8_t, capacity> raw{};
    // Must come before the copy, which overwrites it: a 6-byte field replaces len and the low half
    // of address, leaving the rest 0.
    put_le32(raw.data(), block_max);
    std::copy_n(bytes, std::min(size, capacity), raw.begin());
    T_kom_data record;
    record.len = le32(raw.data());
    record.address = le32(raw.data() + 4);
    record.status = le32(raw.data() + 8);
    std::copy(raw.begin() + header_size, raw.end(), record.data.begin());
    return record;
}

} // namespace ovex
