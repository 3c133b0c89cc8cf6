#include "app/Tick_boxes.h"

#include <QMetaObject>

namespace ovex {

Tick_boxes::Tick::Tick(Tick_boxes* boxes) : boxes_(boxes) {
    if (boxes_ != nullptr)
        ++boxes_->ticks_running_;
}

Tick_boxes::Tick::~Tick() {
    if (boxes_ != nullptr)
        --boxes_->ticks_running_;
}

// A tick may let the window system run its events (the progress window paints so), where a queued box
// would open inside it after all: it waits for the end of that tick too.
template <class Show> void Tick_boxes::show_or_queue(Show show) {
    if (ticks_running_ == 0) {
        show();
        return;
    }
    ++waiting_;
    QMetaObject::invokeMethod(
        &context_,
        [this, show] {
            --waiting_;
            show_or_queue(show);
        },
        Qt::QueuedConnection);
}

void Tick_boxes::show(Message_kind kind, const std::string& text) {
    show_or_queue([this, kind, text] { target_.show(kind, text); });
}

void Tick_boxes::show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) {
    show_or_queue([this, kind, text, detail] { target_.show_with_detail(kind, text, detail); });
}

} // namespace ovex
