/*
 * Runs the link manager, the receiver and the block transfer in a fixed order. A bootloader answer
 * reaches the transfer before its step, so the same tick can act on it.
 */
#include "app/Link_tick.h"

#include "link/Frame_format.h"
#include "link/Protocol.h"

#include <array>

namespace ovex {

namespace {

constexpr std::uint8_t received = 1;

void offer_to_transfer(Block_transfer& transfer, std::uint8_t command_number) {
    if (command_number == command::bootloader_read_answer)
        transfer.on_read_reply();
    else if (command_number == command::bootloader_write_answer)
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
        // The transfer reads reply data through the link, so it must get its turn before
        // frame_done ends the frame.
        offer_to_transfer(transfer, number);
        link.trace_frame(frame.data(), length, received);
        if (number <= command::last_link_command)
            link.frame_done();
        else
            waiting = true;
    }
    transfer.step();
    return waiting;
}

} // namespace ovex
