#pragma once

#include <cstdint>

namespace ovex {

// Places frame bytes one after the other, keeping the checksum as it goes: 0xFFFF less every byte placed.
class Frame_writer {
public:
    explicit Frame_writer(std::uint8_t* out) : out_(out) {}

    void put(std::uint8_t byte) {
        out_[placed_++] = byte;
        checksum_ = static_cast<std::uint16_t>(checksum_ - byte);
    }
    void put(const std::uint8_t* bytes, std::uint32_t count) {
        for (std::uint32_t index = 0; index < count; ++index)
            put(bytes[index]);
    }
    void put_checksum() {
        const std::uint16_t value = checksum_;
        out_[placed_++] = static_cast<std::uint8_t>(value >> 8);
        out_[placed_++] = static_cast<std::uint8_t>(value & 0xFF);
    }
    std::uint32_t placed() const { return placed_; }

private:
    std::uint8_t* out_;
    std::uint32_t placed_ = 0;
    std::uint16_t checksum_ = 0xFFFF;
};

} // namespace ovex
