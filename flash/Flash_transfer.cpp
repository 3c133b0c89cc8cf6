#include "flash/Flash_transfer.h"

#include "link/Frame_format.h"
#include "link/Protocol.h"
#include "signals/Messages.h"
#include "signals/My_util.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace ovex {

namespace {

constexpr std::uint32_t write_done = 1;
constexpr const char* reading_text = "Čtení z MCU";
constexpr const char* data_error = "CHYBA DAT";

} // namespace

Flash_transfer::Flash_transfer(T_flash& flash, Transfer_link& link, Progress& progress, Message_box& box)
    : flash_(flash), link_(link), progress_(progress), box_(box) {}

void Flash_transfer::mcu_read(const T_segment& windows) {
    start(windows, start_read, false);
}

void Flash_transfer::mcu_write(const T_segment& windows) {
    start(windows, start_write, false);
}

void Flash_transfer::mcu_verify(const T_segment& windows) {
    start(windows, start_read, true);
}

void Flash_transfer::start(const T_segment& windows, State state, bool verify) {
    if (busy())
        return;
    ++starts_;
    windows_ = windows;
    // An empty list keeps the old window fields.
    if (windows_.any())
        take_next_window();
    timeout_ = 0;
    retries_ = 0;
    state_ = state;
    verify_ = verify;
    if (verify)
        data_ok_ = true;
    outcome_ = Transfer_outcome{};
    outcome_.operation = verify                 ? Transfer_outcome::Operation::verify
                         : state == start_write ? Transfer_outcome::Operation::write
                                                : Transfer_outcome::Operation::read;
    outcome_.first = current_;
    outcome_.last_end = range_end_;
    read_runs_.clear();
    read_bytes_.clear();
    total_ = remaining();
    started_at_ = std::chrono::steady_clock::now();
    opens_at_start_ = link_.port_opens();
    const std::string_view text =
        state == start_write ? msg_text(msg_writing) : std::string_view(reading_text);
    progress_.show(text, total_, true);
}

std::uint32_t Flash_transfer::awaited_answer_length() const {
    if (!active_ || timeout_ == 0)
        return 0;
    const std::uint32_t carried = state_ == reading ? block_end_ - current_ : 0;
    return frame::overhead + T_kom_data::header_size + carried;
}

// Callers check windows_.any() first. The end is summed in 64 bits, so a start plus length beyond
// 32 bits cannot wrap to a small address.
void Flash_transfer::take_next_window() {
    current_ = windows_.first_start();
    // Blocks stop at the end of the image: a window reaching past it must not make a write read past the
    // buffer.
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{current_} + windows_.first_length(), T_flash::image_size);
    // A window that starts at or past the image's end becomes empty, and block_step() passes over
    // it without sending.
    range_end_ = end > current_ ? static_cast<std::uint32_t>(end) : current_;
    // Equal ends mean that no block of this window has gone out yet; advance() then counts
    // nothing.
    block_end_ = current_;
    outcome_.last_end = range_end_;
    windows_.drop_first();
}

void Flash_transfer::step() {
    switch (state_) {
    case idle:
        return;
    case start_read:
        state_ = reading;
        active_ = true;
        return;
    case start_write:
        state_ = writing;
        active_ = true;
        return;
    case reading:
    case writing:
        // False means that another operation has taken over the state during the ending, so it
        // must not be set to finish. While active_ holds, the transfer simply goes on.
        if (block_step(state_ == writing) && !active_)
            state_ = finish;
        return;
    case finish:
        // Set to idle before hiding: hiding may run events that start a new operation, whose state
        // a later assignment would wipe out.
        state_ = idle;
        hide_progress();
        return;
    default:
        state_ = idle;
        return;
    }
}

bool Flash_transfer::block_step(bool writing) {
    if (!active_)
        return true;
    // The step that brings the count to zero only handles the expiry; the block goes out again on
    // the next step, as current_ has not moved.
    if (timeout_ != 0) {
        --timeout_;
        return timeout_ == 0 ? expire() : true;
    }
    // Never wraps, because range_end_ is kept at or above current_. A window of block_max + 10
    // bytes goes as one full block and one of 10; zero means the window is done.
    const std::uint32_t n = std::min(range_end_ - current_, T_kom_data::block_max);
    if (n > 0) {
        // Cancelling is looked at only when a block is about to go out, so one already in flight
        // is first answered or given up.
        if (!progress_.cancel_requested()) {
            send_block(writing, n);
            return true;
        }
        note_stop(Transfer_outcome::End::cancelled);
    }
    if (windows_.any()) {
        take_next_window();
        return true;
    }
    return complete();
}

void Flash_transfer::send_block(bool writing, std::uint32_t n) {
    block_end_ = current_ + n;
    T_kom_data record;
    record.len = n;
    record.address = current_;
    record.status = 0;
    progress_.update(remaining());
    if (writing) {
        copy_bytes(flash_.at(current_), record.data.data(), n);
        const auto bytes = record.encode(n);
        link_.send_frame(command::bootloader_write, bytes.data(), T_kom_data::header_size + n);
    } else {
        // A read request is the header alone: len tells how many bytes are wanted, and no data
        // follows.
        const auto bytes = record.encode(0);
        link_.send_frame(command::bootloader_read, bytes.data(), T_kom_data::header_size);
    }
    timeout_ = reply_steps;
}

// The box and the hidden progress window may run the window system's events, where the user can start
// another operation once this one has gone idle; the steps that follow must then leave its state alone.
// The ending operation's words are taken before and always told: a failed verify or an aborted write never
// ends silently.
bool Flash_transfer::expire() {
    ++retries_;
    if (retries_ < retries_max)
        return true;
    active_ = false;
    note_stop(Transfer_outcome::End::aborted);
    const Transfer_outcome outcome = ended_outcome();
    const std::uint32_t starts = starts_;
    hide_progress();
    report(outcome);
    box_.show_with_detail(Message_kind::error, std::string(msg_text(msg_writing)), box_detail(outcome));
    return starts == starts_;
}

bool Flash_transfer::complete() {
    active_ = false;
    if (outcome_.operation == Transfer_outcome::Operation::read &&
        outcome_.end == Transfer_outcome::End::completed)
        take_read_into_image();
    const Transfer_outcome outcome = ended_outcome();
    const bool data_error_box = verify_ && !data_ok_;
    // Cancel ends a read or verify without a word; a cut write leaves the controller with half of it.
    const bool cut_write_box = outcome.operation == Transfer_outcome::Operation::write &&
                               outcome.end == Transfer_outcome::End::cancelled;
    const std::uint32_t starts = starts_;
    hide_progress();
    report(outcome);
    if (data_error_box)
        box_.show_with_detail(Message_kind::plain, data_error, box_detail(outcome));
    if (cut_write_box)
        box_.show_with_detail(Message_kind::plain, std::string(msg_text(msg_writing)), box_detail(outcome));
    return starts == starts_;
}

void Flash_transfer::note_stop(Transfer_outcome::End end) {
    outcome_.end = end;
    outcome_.stopped_at = current_;
    outcome_.percent = progress_percent(remaining(), total_);
}

Transfer_outcome Flash_transfer::ended_outcome() const {
    Transfer_outcome outcome = outcome_;
    outcome.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_at_);
    outcome.reconnects = link_.port_opens() - opens_at_start_;
    outcome.port_lost = link_.port_lost();
    return outcome;
}

void Flash_transfer::report(const Transfer_outcome& outcome) const {
    if (pane_ != nullptr) {
        if (const std::optional<std::string> line = pane_line(outcome))
            pane_->note(*line);
    }
    if (observer_ != nullptr)
        observer_->transfer_ended(outcome);
}

void Flash_transfer::hide_progress() {
    progress_.show(msg_text(msg_writing), 1, false);
}

// Decodes the current frame and refuses a record whose length or address would lead outside the
// buffers. A refused reply changes nothing, so the block runs into its timeout and is sent again.
// Write answers carry no data, so their len is not held against the frame length.
bool Flash_transfer::take_reply(T_kom_data& record, bool carries_data) const {
    std::array<std::uint8_t, T_kom_data::capacity> raw{};
    const std::uint32_t size = std::min(link_.data_length(), T_kom_data::capacity);
    link_.read_data(raw.data(), 0, size);
    record = T_kom_data::decode(raw.data(), size);
    if (record.len > T_kom_data::block_max)
        return false;
    // A read answer's len must be what the frame carries; the frame length is the wire's, not the record's.
    if (carries_data && (link_.data_length() < T_kom_data::header_size ||
                         record.len > link_.data_length() - T_kom_data::header_size))
        return false;
    return std::uint64_t{record.address} + record.len <= T_flash::image_size;
}

void Flash_transfer::on_read_reply() {
    T_kom_data record;
    if (!take_reply(record, true) || record.address != current_)
        return;
    // A shorter answer would leave the rest of the block unread or uncompared, a longer one would store or
    // compare bytes outside it: either is asked for again.
    if (record.len != block_end_ - current_)
        return;
    if (verify_)
        compare_block(record);
    else if (active_)
        keep_read_block(record);
    advance();
}

void Flash_transfer::keep_read_block(const T_kom_data& record) {
    if (record.len == 0)
        return;
    if (read_runs_.empty() || read_runs_.back().start + read_runs_.back().length != record.address)
        read_runs_.push_back({record.address, 0});
    read_runs_.back().length += record.len;
    read_bytes_.insert(read_bytes_.end(), record.data.begin(), record.data.begin() + record.len);
}

void Flash_transfer::take_read_into_image() {
    const std::uint8_t* bytes = read_bytes_.data();
    for (const Read_run& run : read_runs_) {
        flash_.put(run.start, bytes, run.length);
        bytes += run.length;
    }
    read_runs_.clear();
    read_bytes_.clear();
}

void Flash_transfer::compare_block(const T_kom_data& record) {
    const std::uint8_t* file = flash_.at(record.address);
    std::uint32_t differing = 0;
    for (std::uint32_t i = 0; i < record.len; ++i) {
        if (record.data[i] == file[i])
            continue;
        // The outcome's count covers earlier blocks and the local one this block, so only the very
        // first difference is kept. If bytes 4 and 9 of a block at 0x1000 are the first to differ,
        // first_difference is 0x1004 and differing_bytes becomes 2.
        if (outcome_.differing_bytes == 0 && differing == 0) {
            outcome_.first_difference = record.address + i;
            outcome_.file_byte = file[i];
            outcome_.controller_byte = record.data[i];
        }
        ++differing;
    }
    if (differing == 0)
        return;
    outcome_.differing_bytes += differing;
    ++outcome_.differing_blocks;
    // The progress text changes at the first bad block only; the verify goes on, so that the
    // outcome counts every difference.
    if (data_ok_)
        progress_.set_text(data_error);
    data_ok_ = false;
}

// An answer with any other status is ignored, which leaves the block to time out and be written
// again.
void Flash_transfer::on_write_reply() {
    T_kom_data record;
    if (take_reply(record, false) && record.address == current_ && record.status == write_done)
        advance();
}

void Flash_transfer::advance() {
    if (block_end_ != current_) {
        ++outcome_.blocks;
        outcome_.bytes += block_end_ - current_;
    }
    current_ = block_end_;
    // Must be cleared before step(), which would otherwise only count down instead of sending the
    // next block within this tick.
    timeout_ = 0;
    step();
}

} // namespace ovex
