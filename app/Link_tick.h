#pragma once

#include "flash/Block_transfer.h"
#include "link/komunikace.h"

namespace ovex {

// One link tick, shared by the window's service object and the command-line program: one link manager step,
// at most one received frame (bootloader answers go to the transfer first, every frame is traced), and one
// transfer step. True when a received frame with command number 9 or more waits for its taker; it stays the
// link's current frame until frame_done.
bool link_tick(komunikace& link, Block_transfer& transfer);

} // namespace ovex
