#include "tools/ovex_flash/Port_watch.h"

namespace ovex::flash_cli {

void Port_watch::start(const Port_look& look) {
    opens_ = look.opens;
    reconnects_ = 0;
    lost_told_ = false;
    waiting_for_answer_ = false;
}

Port_turn Port_watch::follow(const Port_look& look) {
    if (look.lost && !lost_told_) {
        lost_told_ = true;
        return Port_turn::lost;
    }
    if (look.opens != opens_) {
        reconnects_ += look.opens - opens_;
        opens_ = look.opens;
        waiting_for_answer_ = true;
        frames_at_reopen_ = look.frames;
    }
    if (waiting_for_answer_ && look.frames != frames_at_reopen_) {
        waiting_for_answer_ = false;
        lost_told_ = false;
        return Port_turn::back;
    }
    return Port_turn::none;
}

} // namespace ovex::flash_cli
