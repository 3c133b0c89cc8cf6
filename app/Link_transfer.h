/*
 * Lets the block transfer work on a komunikace link: every call goes straight through to the link
 * and nothing is kept here.
 */
#pragma once

#include "flash/Transfer_link.h"
#include "link/komunikace.h"

namespace ovex {

// The block transfer's view of the link.
class Link_transfer final : public Transfer_link {
public:
    explicit Link_transfer(komunikace& link) : link_(link) {}
    void send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) override {
        link_.send_frame(command, data, length);
    }
    std::uint32_t data_length() const override { return link_.data_length(); }
    void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const override {
        link_.read_data(buffer, offset, count);
    }
    std::uint32_t port_opens() const override { return link_.port_opens; }
    // A link that is not open counts as lost too, whatever its own port_lost says.
    bool port_lost() const override { return link_.port_lost() || !link_.is_open(); }

private:
    // Not owned; must outlive this object.
    komunikace& link_;
};

} // namespace ovex
