#pragma once

#include <cstdint>

namespace ovex {

// What the block transfer needs of the link: sending a frame and reading the data of the frame just
// received while it is still the current one.
class Transfer_link {
public:
    virtual ~Transfer_link() = default;
    virtual void send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) = 0;
    // 0 when no frame is current.
    virtual std::uint32_t data_length() const = 0;
    // Copies at most count bytes, and never more than the frame carries from offset on.
    virtual void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const = 0;
    // How often the link has opened the port so far: a rise during a transfer is a port lost (or closed for
    // silence) and reopened under it.
    virtual std::uint32_t port_opens() const = 0;
    // The link has no usable port now: its device hung up or went away, or the port is closed (the link
    // closed it and could not open it again).
    virtual bool port_lost() const = 0;
};

} // namespace ovex
