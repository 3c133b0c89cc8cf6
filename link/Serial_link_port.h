/*
 * Lets the frame codec and the link manager work on a serial object through the abstract
 * Link_port, by handing each call on unchanged. The adapter holds no state besides its reference,
 * so selection, open state and unread bytes are those of the serial object itself.
 */
#pragma once

#include "link/Link_port.h"
#include "serial/serial.h"

namespace ovex {

// The link's view of the program's serial port.
class Serial_link_port final : public Link_port {
public:
    // Only the reference is kept, so the port must outlive this adapter.
    explicit Serial_link_port(serial& port) : port_(port) {}

    void write_bytes(const std::uint8_t* bytes, std::uint32_t count) override {
        port_.write_bytes(bytes, count);
    }
    std::uint32_t rx_count() const override { return port_.rx_count(); }
    // The offset is not checked here; keeping it below rx_count() is up to the caller.
    std::uint8_t rx_peek(std::uint32_t offset) const override { return port_.rx_peek(offset); }
    void rx_discard(std::uint32_t count) override { port_.rx_discard(count); }

    bool list_built() const override { return port_.list_built(); }
    void clear_port_list() override { port_.clear_port_list(); }
    void build_port_list() override { port_.build_port_list(); }
    // Called on the class, not on port_, so the name is all the probe is given.
    bool probe_port(const std::string& name) const override { return serial::probe_port(name); }
    bool has_selection() const override { return port_.has_selection(); }
    void select_by_name(const std::string& name) override { port_.select_by_name(name); }
    void open_port(std::uint32_t baud_rate) override { port_.open_port(baud_rate); }
    bool is_open() const override { return port_.is_open(); }
    bool lost() const override { return port_.lost(); }
    void close_port() override { port_.close_port(); }
    std::string state_text() const override { return port_.state_text(); }
    std::string open_error() const override { return port_.open_error(); }
    void fill_list_control(List_control& box) override { port_.fill_list_control(box); }

private:
    serial& port_;
};

} // namespace ovex
