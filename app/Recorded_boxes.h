#pragma once

#include "app/Visit_keeper.h"
#include "log/Message_box.h"

namespace ovex {

// Every box the program shows goes on the visit's record before it is shown.
class Recorded_boxes final : public Message_box {
public:
    // Both must outlive this object.
    Recorded_boxes(Message_box& target, Visit_keeper& visit) : target_(target), visit_(visit) {}

    void show(Message_kind kind, const std::string& text) override {
        visit_.box_shown(kind, text, {});
        target_.show(kind, text);
    }
    void show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) override {
        visit_.box_shown(kind, text, detail);
        target_.show_with_detail(kind, text, detail);
    }

private:
    Message_box& target_;
    Visit_keeper& visit_;
};

} // namespace ovex
