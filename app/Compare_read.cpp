#include "app/Compare_read.h"

#include "flash/Memory_windows.h"

namespace ovex {

Compare_read::Compare_read(Block_transfer& image_transfer, Transfer_link& link, Progress& progress,
                           Message_box& box, Program_notes* pane)
    : image_transfer_(image_transfer), box_(box), buffer_(box_), own_(buffer_, link, progress, box_) {
    own_.set_text_pane(pane);
    own_.set_observer(this);
}

bool Compare_read::read_configuration(Done done) {
    if (busy())
        return false;
    buffer_.clear();
    done_ = std::move(done);
    reading_ = true;
    own_.mcu_read(configuration_window);
    return true;
}

void Compare_read::transfer_ended(const Transfer_outcome& outcome) {
    if (!done_)
        return;
    const Done done = std::move(done_);
    done_ = nullptr;
    done(outcome, {buffer_.at(configuration_window.first_start()), configuration_window.first_length()});
}

void Compare_read::mcu_read(const T_segment& windows) {
    if (!reading_)
        image_transfer_.mcu_read(windows);
}

void Compare_read::mcu_write(const T_segment& windows) {
    if (!reading_)
        image_transfer_.mcu_write(windows);
}

void Compare_read::mcu_verify(const T_segment& windows) {
    if (!reading_)
        image_transfer_.mcu_verify(windows);
}

void Compare_read::on_read_reply() {
    active().on_read_reply();
}

void Compare_read::on_write_reply() {
    active().on_write_reply();
}

// The image's transfer takes over again once the compare's read has gone idle, its finishing step included.
void Compare_read::step() {
    active().step();
    if (reading_ && !own_.busy())
        reading_ = false;
}

bool Compare_read::busy() const {
    return reading_ || image_transfer_.busy();
}

} // namespace ovex
