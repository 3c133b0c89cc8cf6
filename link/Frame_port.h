#pragma once

#include <cstdint>

namespace ovex {

// What the frame codec needs of the serial port: its receive buffer, read in place, and its write.
class Frame_port {
public:
    virtual ~Frame_port() = default;
    // The port may refuse the block without telling; the codec never learns of it.
    virtual void write_bytes(const std::uint8_t* bytes, std::uint32_t count) = 0;
    virtual std::uint32_t rx_count() const = 0;
    // Only offsets below rx_count().
    virtual std::uint8_t rx_peek(std::uint32_t offset) const = 0;
    // At most rx_count() bytes.
    virtual void rx_discard(std::uint32_t count) = 0;
};

} // namespace ovex
