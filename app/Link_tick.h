#pragma once

#include "flash/Block_transfer.h"
#include "link/komunikace.h"

#include <functional>

namespace ovex {

// One link tick, shared by the window's service object and the command-line program: one link manager step,
// at most one received frame (bootloader answers go to the transfer first, every frame is traced), and one
// transfer step. True when a received frame with command number 9 or more waits for its taker; it stays the
// link's current frame until frame_done.
bool link_tick(komunikace& link, Block_transfer& transfer);

// The complete frame that the receive state machine holds, as the link tick hands it on: bootloader answers
// to the transfer first, then traced; a frame with command number 8 or less is done with. True when it has
// command number 9 or more and waits for its taker.
bool hand_on_frame(komunikace& link, Block_transfer& transfer);

// Between ticks, as bytes arrive: the receive state machine runs as far as the unread bytes let it, and
// every frame it completes is handed on as the tick hands it on; one that waits for its taker goes to take
// and is then done with. No link manager step and no transfer step: those, and every time-out they count,
// are the tick's. A bootloader answer still lets the transfer send its next block at once.
void link_receive_arrived(komunikace& link, Block_transfer& transfer, const std::function<void()>& take);

} // namespace ovex
