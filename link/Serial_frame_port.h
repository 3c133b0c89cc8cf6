/*
 * Passes the codec's byte access straight to the serial port object it is given, adding no
 * buffering or state, so calls here and direct calls on that port act on the same receive bytes.
 */
#pragma once

#include "link/Frame_port.h"
#include "serial/serial.h"

namespace ovex {

// The codec's view of the program's serial port.
class Serial_frame_port final : public Frame_port {
public:
    explicit Serial_frame_port(serial& port) : port_(port) {}

    void write_bytes(const std::uint8_t* bytes, std::uint32_t count) override {
        port_.write_bytes(bytes, count);
    }
    std::uint32_t rx_count() const override { return port_.rx_count(); }
    std::uint8_t rx_peek(std::uint32_t offset) const override { return port_.rx_peek(offset); }
    void rx_discard(std::uint32_t count) override { port_.rx_discard(count); }

private:
    // Held by reference and not owned, so the port must outlive this adapter.
    serial& port_;
};

} // namespace ovex
