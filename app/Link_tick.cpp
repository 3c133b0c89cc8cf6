#include "app/Link_tick.h"

#include "link/Frame_format.h"

#include <array>

namespace ovex {

namespace {

constexpr std::uint8_t bootloader_read_answer = 6;
constexpr std::uint8_t bootloader_write_answer = 8;
// Frames up to this command number are the link's and the transfer's own; the rest go to the taker.
constexpr std::uint8_t last_link_command = 8;
constexpr std::uint8_t received = 1;

void offer_to_transfer(Block_transfer& transfer, std::uint8_t command_number) {
    if (command_number == bootloader_read_answer)
        transfer.on_read_reply();
    else if (command_number == bootloader_write_answer)
        transfer.on_write_reply();
}

} // namespace

bool link_tick(komunikace& link, Block_transfer& transfer) {
    link.link_step();
    bool waiting = false;
    if (link.receive_step()) {
        std::array<std::uint8_t, frame::max_received_length> frame{};
        const std::uint32_t length = link.read_frame(frame.data());
        const std::uint8_t number = link.command_number();
        offer_to_transfer(transfer, number);
        link.trace_frame(frame.data(), length, received);
        if (number <= last_link_command)
            link.frame_done();
        else
            waiting = true;
    }
    transfer.step();
    return waiting;
}

} // namespace ovex
