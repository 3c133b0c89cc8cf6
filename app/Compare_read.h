#pragma once

#include "app/Configuration_reader.h"
#include "flash/Block_transfer.h"
#include "flash/Flash_transfer.h"
#include "flash/T_flash.h"

namespace ovex {

// The block transfer the service tick drives, with a second one beside it that reads the controller's
// configuration into a buffer of its own for a compare. While that read runs every call goes to it, and
// the window sees a transfer running as for any other; otherwise everything goes to the image's transfer.
class Compare_read final : public Block_transfer, public Configuration_reader, private Transfer_observer {
public:
    // Everything handed in must outlive this object.
    Compare_read(Block_transfer& image_transfer, Transfer_link& link, Progress& progress, Message_box& box,
                 Program_notes* pane);

    bool read_configuration(Done done) override;

    // A start for the image while the compare's read runs is refused.
    void mcu_read(const T_segment& windows) override;
    void mcu_write(const T_segment& windows) override;
    void mcu_verify(const T_segment& windows) override;
    void on_read_reply() override;
    void on_write_reply() override;
    void step() override;
    bool busy() const override;

private:
    void transfer_ended(const Transfer_outcome& outcome) override;
    Block_transfer& active() { return reading_ ? static_cast<Block_transfer&>(own_) : image_transfer_; }

    Block_transfer& image_transfer_;
    Message_box& box_;
    T_flash buffer_;
    Flash_transfer own_;
    bool reading_ = false;
    Done done_;
};

} // namespace ovex
