#pragma once

#include "flash/T_segment.h"

namespace ovex {

// The memory image's block transfer as the service tick drives it. The replies are read from the link's
// current frame while the tick still holds it.
class Block_transfer {
public:
    virtual ~Block_transfer() = default;
    // The blocks go out on the following steps. A start while an operation runs is refused.
    virtual void mcu_read(const T_segment& windows) = 0;
    virtual void mcu_write(const T_segment& windows) = 0;
    virtual void mcu_verify(const T_segment& windows) = 0;
    // A frame with command number 6 (bootloader read answer).
    virtual void on_read_reply() = 0;
    // A frame with command number 8 (bootloader write answer).
    virtual void on_write_reply() = 0;
    // One step, on every tick.
    virtual void step() = 0;
    // From the start of a transfer until it has ended.
    virtual bool busy() const = 0;
};

} // namespace ovex
