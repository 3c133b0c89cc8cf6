#pragma once

#include "flash/Block_transfer.h"
#include "flash/Progress.h"
#include "flash/T_flash.h"
#include "flash/T_kom_data.h"
#include "flash/T_segment.h"
#include "flash/Transfer_link.h"
#include "flash/Transfer_report.h"
#include "log/Message_box.h"
#include "log/Program_notes.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace ovex {

// Moves the memory image to and from the controller through its bootloader, one block of at most 256 bytes
// at a time: read into the image, write the image, or verify the controller against it. Driven by step on
// every service tick; the replies advance it from inside the tick.
class Flash_transfer final : public Block_transfer {
public:
    static constexpr std::uint32_t reply_steps = 100;
    static constexpr std::uint32_t retries_max = 5;

    enum State : std::uint8_t {
        idle = 0,
        start_read = 1,
        start_write = 2,
        reading = 3,
        writing = 4,
        finish = 5
    };

    // Everything handed in must outlive the transfer.
    Flash_transfer(T_flash& flash, Transfer_link& link, Progress& progress, Message_box& box);

    // Where the end of each transfer is told: the program's note in the text pane, and the observer. Either
    // may be null; both must outlive the transfer or be replaced first.
    void set_text_pane(Program_notes* pane) { pane_ = pane; }
    void set_observer(Transfer_observer* observer) { observer_ = observer; }

    void mcu_read(const T_segment& windows) override;
    void mcu_write(const T_segment& windows) override;
    void mcu_verify(const T_segment& windows) override;
    void step() override;
    void on_read_reply() override;
    void on_write_reply() override;
    bool busy() const override { return state_ != idle; }

    std::uint8_t state() const { return state_; }
    // While a block waits for its answer: the length of the frame that answers it, without a sequence byte;
    // 0 while none waits.
    std::uint32_t awaited_answer_length() const;

private:
    void start(const T_segment& windows, State state, bool verify);
    void take_next_window();
    std::uint32_t remaining() const { return windows_.total() + (range_end_ - current_); }
    // One block of states 3 and 4; false when a start made while a window ran its own events took over.
    bool block_step(bool writing);
    void send_block(bool writing, std::uint32_t n);
    bool expire();
    bool complete();
    void hide_progress();
    void note_stop(Transfer_outcome::End end);
    void compare_block(const T_kom_data& record);
    Transfer_outcome ended_outcome() const;
    void report(const Transfer_outcome& outcome) const;
    // The reply in the current frame, or nothing when it is malformed or would reach past the image.
    bool take_reply(T_kom_data& record, bool carries_data) const;
    void advance();
    // A read's blocks are kept aside and go into the image only when the read is whole: a cut read must
    // not leave the image part controller, part what it held before.
    void keep_read_block(const T_kom_data& record);
    void take_read_into_image();

    T_flash& flash_;
    Transfer_link& link_;
    Progress& progress_;
    Message_box& box_;

    std::uint8_t state_ = idle;
    bool active_ = false;
    std::uint32_t timeout_ = 0;
    std::uint32_t current_ = 0;
    std::uint32_t block_end_ = 0;
    std::uint32_t range_end_ = 0;
    std::uint32_t retries_ = 0;
    bool verify_ = false;
    bool data_ok_ = false;
    T_segment windows_;
    // Counts starts, so a step can tell when a window's event processing (an end box) let the user start
    // another operation under it.
    std::uint32_t starts_ = 0;

    // The blocks of the running read, in address order: where each run of adjoining blocks starts and its
    // length, and all their bytes one after the other.
    struct Read_run {
        std::uint32_t start;
        std::uint32_t length;
    };
    std::vector<Read_run> read_runs_;
    std::vector<std::uint8_t> read_bytes_;

    Program_notes* pane_ = nullptr;
    Transfer_observer* observer_ = nullptr;
    // What the running (or last) operation has done so far.
    Transfer_outcome outcome_;
    std::uint32_t total_ = 0;
    std::chrono::steady_clock::time_point started_at_;
    std::uint32_t opens_at_start_ = 0;
};

} // namespace ovex
