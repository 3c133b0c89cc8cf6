/*
 * Passes calls on to a target that can be set, changed or removed while the program runs. Each
 * relay holds one pointer it does not own, tests it on every call and forwards within that call,
 * so nothing is queued for a target bound later. Whoever binds a target must bind another or null
 * before it is destroyed, as Program_windows does in its destructor. Nothing here is locked, so
 * bind must not run at the same time as another call.
 */
#pragma once

#include "flash/Block_transfer.h"
#include "flash/Progress.h"
#include "link/Frame_counter.h"
#include "link/Frame_trace.h"
#include "log/Message_box.h"
#include "log/Program_notes.h"

namespace ovex {

// The global objects are built before any window, so the core is handed these stand-ins, which the program
// points at the real windows once they exist. Unbound, they drop what they are given.

class Trace_relay final : public Frame_trace {
public:
    void bind(Frame_trace* target) { target_ = target; }

    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view label, std::string_view detail) override {
        // Counted before the target is tested, so frames received while no trace is bound count
        // too. Direction 1 is what hand_on_frame traces with; other directions leave the count
        // alone.
        if (direction == 1)
            ++received_;
        if (target_ != nullptr)
            target_->log_frame(frame, length, direction, label, detail);
    }
    void log_text(std::string_view text) override {
        if (target_ != nullptr)
            target_->log_text(text);
    }
    // Frames traced as received so far.
    unsigned long received() const { return received_; }

private:
    Frame_trace* target_ = nullptr;
    // Carries on across bind: changing the target does not reset it.
    unsigned long received_ = 0;
};

class Notes_relay final : public Program_notes {
public:
    void bind(Program_notes* target) { target_ = target; }
    void note(std::string_view text) override {
        if (target_ != nullptr)
            target_->note(text);
    }
    void record(std::string_view text) override {
        if (target_ != nullptr)
            target_->record(text);
    }

private:
    Program_notes* target_ = nullptr;
};

class Counter_relay final : public Frame_counter {
public:
    void bind(Frame_counter* target) { target_ = target; }
    void show(std::string_view decimal) override {
        if (target_ != nullptr)
            target_->show(decimal);
    }

private:
    Frame_counter* target_ = nullptr;
};

class Box_relay final : public Message_box {
public:
    void bind(Message_box* target) { target_ = target; }
    void show(Message_kind kind, const std::string& text) override {
        if (target_ != nullptr)
            target_->show(kind, text);
    }
    void show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) override {
        if (target_ != nullptr)
            target_->show_with_detail(kind, text, detail);
    }

private:
    Message_box* target_ = nullptr;
};

// Program_windows binds its Compare_read here and in its destructor binds flash_transfer again,
// not null, so steps and replies still reach a transfer once the windows are gone.
class Transfer_relay final : public Block_transfer {
public:
    void bind(Block_transfer* target) { target_ = target; }
    void mcu_read(const T_segment& windows) override {
        if (target_ != nullptr)
            target_->mcu_read(windows);
    }
    void mcu_write(const T_segment& windows) override {
        if (target_ != nullptr)
            target_->mcu_write(windows);
    }
    void mcu_verify(const T_segment& windows) override {
        if (target_ != nullptr)
            target_->mcu_verify(windows);
    }
    void on_read_reply() override {
        if (target_ != nullptr)
            target_->on_read_reply();
    }
    void on_write_reply() override {
        if (target_ != nullptr)
            target_->on_write_reply();
    }
    void step() override {
        if (target_ != nullptr)
            target_->step();
    }
    // Unbound it is idle: a read, write or verify dropped above started nothing to wait for.
    bool busy() const override { return target_ != nullptr && target_->busy(); }

private:
    Block_transfer* target_ = nullptr;
};

// A show dropped while unbound is not repeated: a target bound after it gets the later updates
// without the total.
class Progress_relay final : public Progress {
public:
    void bind(Progress* target) { target_ = target; }
    void show(std::string_view text, std::uint32_t total, bool visible) override {
        if (target_ != nullptr)
            target_->show(text, total, visible);
    }
    void update(std::uint32_t remaining) override {
        if (target_ != nullptr)
            target_->update(remaining);
    }
    void set_text(std::string_view text) override {
        if (target_ != nullptr)
            target_->set_text(text);
    }
    // With no target there is nothing to cancel from, so the answer is false.
    bool cancel_requested() override { return target_ != nullptr && target_->cancel_requested(); }

private:
    Progress* target_ = nullptr;
};

} // namespace ovex
