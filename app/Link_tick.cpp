#include "app/Link_tick.h"

#include "link/Frame_format.h"
#include "link/Protocol.h"

#include <array>

namespace ovex {

namespace {

constexpr std::uint8_t received = 1;
// Three for each byte a full ring holds: more than any run of frames and dropped bytes in it needs.
constexpr std::uint32_t transitions_at_most = 3 * 1024;

void offer_to_transfer(Block_transfer& transfer, std::uint8_t command_number) {
    if (command_number == command::bootloader_read_answer)
        transfer.on_read_reply();
    else if (command_number == command::bootloader_write_answer)
        transfer.on_write_reply();
}

} // namespace

bool link_tick(komunikace& link, Block_transfer& transfer) {
    link.link_step();
    const bool waiting = link.receive_step() && hand_on_frame(link, transfer);
    transfer.step();
    return waiting;
}

bool hand_on_frame(komunikace& link, Block_transfer& transfer) {
    std::array<std::uint8_t, frame::max_received_length> frame{};
    const std::uint32_t length = link.read_frame(frame.data());
    const std::uint8_t number = link.command_number();
    offer_to_transfer(transfer, number);
    link.trace_frame(frame.data(), length, received);
    if (number > command::last_link_command)
        return true;
    link.frame_done();
    return false;
}

void link_receive_arrived(komunikace& link, Block_transfer& transfer, const std::function<void()>& take) {
    // Every transition takes a frame, finds a length or drops bytes, so the loop ends once the unread bytes
    // are too few to go on; the bound only keeps a fault from spinning.
    for (std::uint32_t transition = 0; transition < transitions_at_most; ++transition) {
        if (link.receive_step()) {
            if (hand_on_frame(link, transfer)) {
                if (take)
                    take();
                link.frame_done();
            }
            continue;
        }
        if (link.receive_unread() < link.receive_wants())
            return;
    }
}

} // namespace ovex
