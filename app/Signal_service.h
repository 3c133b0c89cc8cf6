#pragma once

namespace ovex {

// The main window's share of the service tick that serves the live signal display: taking a received
// signal block and the periodic block requests with the scheme caption. The program's main window serves
// them itself; tests may hand it another.
class Signal_service {
public:
    virtual ~Signal_service() = default;
    // The frame that waits for the main window is the link's current frame.
    virtual void take_block() = 0;
    // Once at the end of every tick.
    virtual void poll() = 0;
};

// Takes nothing and requests nothing.
class No_signal_service final : public Signal_service {
public:
    void take_block() override {}
    void poll() override {}
};

} // namespace ovex
