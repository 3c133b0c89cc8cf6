#pragma once

#include "app/Link_transfer.h"
#include "flash/Flash_transfer.h"
#include "flash/T_flash.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "tools/ovex_flash/Console_progress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovex::flash_cli {

// Frames seen by the link, counted; nothing is shown.
class Frame_tally final : public Frame_trace {
public:
    void log_frame(const std::uint8_t*, std::uint32_t, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        if (direction == 1)
            ++received;
    }
    void log_text(std::string_view) override {}
    unsigned long received = 0;
};

class No_counter final : public Frame_counter {
public:
    void show(std::string_view) override {}
};

// The message boxes the core would show. How an operation ended is taken from the transfer's outcome,
// never from their texts.
class Kept_boxes final : public Message_box {
public:
    void show(Message_kind kind, const std::string& text) override { shown.push_back({kind, text}); }
    struct Shown {
        Message_kind kind;
        std::string text;
    };
    std::vector<Shown> shown;
};

// The 10 ms service tick on a steady clock: each tick is due one period after the last one was. A tick
// that ran late is not made up with a burst of quick ones, as a window timer does not either.
class Service_clock {
public:
    static constexpr std::chrono::milliseconds period{10};
    // When the next tick is due; it is counted once it runs.
    std::chrono::steady_clock::time_point next_due();
    void count_tick() { ++ticks_; }
    unsigned long ticks() const { return ticks_; }

private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
    unsigned long ticks_ = 0;
};

enum class Connect_result { connected, absent, not_listed, cannot_open, no_answer, interrupted };
enum class Transfer_end { done, differs, aborted, cancelled };

// How the program ends an operation that ended so.
Transfer_end transfer_end(const Transfer_outcome& outcome);

// The core's objects as the terminal builds them, without the windows or the settings store: the serial port,
// the link manager, the memory image and its block transfer, driven by the same link tick.
class Flash_session {
public:
    // Ticks the link is given to open the port, and then to hear the controller (the bound of the
    // transfer's own five time-outs).
    static constexpr unsigned long open_ticks = 100;
    static constexpr unsigned long answer_ticks = 500;

    Flash_session(Console_progress& progress, bool protocol2, std::function<bool()> interrupted);
    Flash_session(const Flash_session&) = delete;
    Flash_session& operator=(const Flash_session&) = delete;

    // Opens the port through the link manager and waits for the controller's first frame (the link sends
    // P_ECHO first).
    Connect_result connect(const std::string& port);
    // One service tick, waiting for its time first. Until then every frame is taken as its bytes arrive, so a
    // transfer's next block leaves as soon as its reply is in, not at the next tick; the tick alone counts
    // the time-outs. A frame left for its taker (command number 9 and up) is handed to take and then dropped.
    void tick(const std::function<void()>& take = {});
    // Runs one operation from its start to its end, as the window's progress shows it.
    Transfer_end run(const std::function<void(Block_transfer&)>& start, const T_segment& window,
                     const std::string& label);

    // How the last operation ended, as the transfer told it: where it stopped, how far it got, the first
    // difference a verify found.
    const Transfer_outcome& outcome() const { return ended_.outcome; }
    // The port went away under the link since connect: its watcher ended by itself (hang-up, I/O error), or
    // its device is no longer there.
    bool port_lost() const;
    unsigned long ticks() const { return clock_.ticks(); }
    // Called at the end of every tick, to follow the port.
    std::function<void()> after_tick;

    serial port;
    Serial_link_port link_port{port};
    Frame_tally tally;
    No_counter counter;
    komunikace link{link_port, tally, counter};
    Kept_boxes boxes;
    T_flash flash{boxes};
    Link_transfer transfer_link{link};
    Flash_transfer transfer;

private:
    // Takes the frames whose bytes arrive before the tick is due.
    void receive_until(std::chrono::steady_clock::time_point due, const std::function<void()>& take);
    std::uint32_t bytes_to_wait_for() const;

    struct Ended final : public Transfer_observer {
        void transfer_ended(const Transfer_outcome& ended) override { outcome = ended; }
        Transfer_outcome outcome;
    };

    Console_progress& progress_;
    std::function<bool()> interrupted_;
    Service_clock clock_;
    Ended ended_;
    std::string port_name_;
    bool watcher_ended_ = false;
};

} // namespace ovex::flash_cli
