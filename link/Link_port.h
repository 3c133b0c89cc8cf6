#pragma once

#include "link/Frame_port.h"
#include "serial/List_control.h"

#include <cstdint>
#include <string>

namespace ovex {

// What the whole link needs of the serial port: the codec's byte access and the link manager's port list,
// selection, opening and status.
class Link_port : public Frame_port {
public:
    virtual bool list_built() const = 0;
    virtual void clear_port_list() = 0;
    virtual void build_port_list() = 0;
    // Present means the port has a device here; it is not opened to find out.
    virtual bool probe_port(const std::string& name) const = 0;
    virtual bool has_selection() const = 0;
    // Closes an open port first.
    virtual void select_by_name(const std::string& name) = 0;
    // On an open port this closes it.
    virtual void open_port(std::uint32_t baud_rate) = 0;
    virtual bool is_open() const = 0;
    // Open, but gone under the program: the device hung up or went away.
    virtual bool lost() const = 0;
    virtual void close_port() = 0;
    virtual std::string state_text() const = 0;
    // Why the last open failed, for the user; empty after one that worked.
    virtual std::string open_error() const = 0;
    virtual void fill_list_control(List_control& box) = 0;
};

} // namespace ovex
