#pragma once

#include "log/Message_box.h"

#include <QObject>

namespace ovex {

// Qt never runs a timer's handler again while it is still inside it, so a modal box opened in the service
// tick would stop the keep-alives, the polling and the status line until the user closes it. Boxes asked for
// while a tick runs are therefore shown just after it has returned, and the ticks go on under them; asked for
// between ticks, a box opens at once.
class Tick_boxes final : public Message_box {
public:
    // target shows the boxes; it must outlive this object. Boxes still waiting when it ends are not shown.
    explicit Tick_boxes(Message_box& target) : target_(target) {}

    void show(Message_kind kind, const std::string& text) override;
    void show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) override;

    // Marks the length of one tick; null boxes mark nothing.
    class Tick {
    public:
        explicit Tick(Tick_boxes* boxes);
        ~Tick();
        Tick(const Tick&) = delete;
        Tick& operator=(const Tick&) = delete;

    private:
        Tick_boxes* boxes_;
    };

    // Boxes asked for in a tick and not opened yet.
    int waiting() const { return waiting_; }

private:
    template <class Show> void show_or_queue(Show show);

    Message_box& target_;
    int ticks_running_ = 0;
    int waiting_ = 0;
    // The queued boxes die with it.
    QObject context_;
};

} // namespace ovex
