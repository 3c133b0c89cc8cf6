#pragma once

#include "link/Link_port.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ovex::test {

// Passes every call on to the real port and writes down the ones that show what the link manager decided:
// list builds, probes, selections, opening, closing and the command byte of each frame written.
class Recording_link_port final : public Link_port {
public:
    explicit Recording_link_port(Link_port& port) : port_(port) {}

    void write_bytes(const std::uint8_t* bytes, std::uint32_t count) override {
        calls.push_back("send " + std::to_string(count > 4 ? bytes[4] : -1));
        ++frames_written;
        if (on_write)
            on_write(std::vector<std::uint8_t>(bytes, bytes + count));
        port_.write_bytes(bytes, count);
    }
    std::uint32_t rx_count() const override { return port_.rx_count(); }
    std::uint8_t rx_peek(std::uint32_t offset) const override { return port_.rx_peek(offset); }
    void rx_discard(std::uint32_t count) override {
        discarded += count;
        port_.rx_discard(count);
    }

    bool list_built() const override { return port_.list_built(); }
    void clear_port_list() override {
        calls.push_back("clear");
        port_.clear_port_list();
    }
    void build_port_list() override {
        calls.push_back("build");
        port_.build_port_list();
    }
    bool probe_port(const std::string& name) const override {
        calls.push_back("probe " + name);
        return port_.probe_port(name);
    }
    bool has_selection() const override { return port_.has_selection(); }
    void select_by_name(const std::string& name) override {
        calls.push_back("select " + name);
        port_.select_by_name(name);
    }
    void open_port(std::uint32_t baud_rate) override {
        calls.push_back("open " + std::to_string(baud_rate));
        port_.open_port(baud_rate);
        if (on_open)
            on_open();
    }
    bool is_open() const override { return port_.is_open(); }
    bool lost() const override { return port_.lost(); }
    void close_port() override {
        calls.push_back("close");
        port_.close_port();
    }
    std::string state_text() const override { return port_.state_text(); }
    std::string open_error() const override { return port_.open_error(); }
    void fill_list_control(List_control& box) override { port_.fill_list_control(box); }

    mutable std::vector<std::string> calls;
    std::size_t frames_written = 0;
    std::uint64_t discarded = 0; // bytes taken out of the receive buffer
    // Called with each frame before it goes to the port.
    std::function<void(const std::vector<std::uint8_t>&)> on_write;
    // After each open: a port starts with nothing pending.
    std::function<void()> on_open;

private:
    Link_port& port_;
};

} // namespace ovex::test
