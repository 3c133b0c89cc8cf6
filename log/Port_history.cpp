#include "log/Port_history.h"

namespace ovex {

Port_news Port_history::follow(const Port_view& view) {
    Port_news news;
    if (view.open && !open_)
        opened(view, news);
    else if (!view.open && open_)
        closed(view, news);
    open_ = view.open;
    follow_loss(view, news);
    if (open_ && view.answering && !answered_)
        answered(view, news);
    follow_reason(view, news);
    return news;
}

void Port_history::opened(const Port_view& view, Port_news& news) {
    const bool reopen = closed_for_silence_ && view.name == name_;
    name_ = view.name;
    answered_ = false;
    lost_ = false;
    reopened_ = reopen;
    if (!reopen) {
        reopens_ = 0;
        tell(news, Port_change::opened, name_ + " opened");
        return;
    }
    ++reopens_;
    if (last_close_told_)
        tell(news, Port_change::reopened, name_ + " reopened");
}

void Port_history::closed(const Port_view& view, Port_news& news) {
    // The link closes a silent port itself; a port chosen in the list is closed under the link.
    closed_for_silence_ = !view.link_open && view.name == name_;
    // Its loss was told when it happened; a silence that follows is no news, and the reopen is.
    if (lost_ && closed_for_silence_) {
        last_close_told_ = true;
        return;
    }
    if (!closed_for_silence_) {
        last_close_told_ = true;
        const bool other = !view.name.empty() && view.name != name_;
        tell(news, Port_change::closed,
             name_ + " closed" + (other ? ": " + std::string(view.name) + " chosen" : ""));
        return;
    }
    last_close_told_ = answered_ || !reopened_;
    if (last_close_told_)
        tell(news, Port_change::lost,
             name_ + (answered_ ? " closed: the controller stopped answering"
                                : " closed: the controller does not answer"));
}

// Told at once, on the tick after the device went: the link itself learns it only from the controller's
// silence, a second and a half later.
void Port_history::follow_loss(const Port_view& view, Port_news& news) {
    if (!open_ || !view.lost || lost_)
        return;
    lost_ = true;
    tell(news, Port_change::lost, name_ + " lost: waiting for it to come back");
}

void Port_history::answered(const Port_view& view, Port_news& news) {
    answered_ = true;
    std::string line = name_ + ": the controller answers";
    if (!view.echo.empty())
        line += ": " + std::string(view.echo);
    if (reopens_ > 1)
        line += " (after " + std::to_string(reopens_) + " reopens)";
    reopens_ = 0;
    tell(news, Port_change::answering, std::move(line));
}

void Port_history::tell(Port_news& news, Port_change change, std::string line) {
    news.records.push_back(std::move(line));
    news.changes.push_back(change);
}

void Port_history::follow_reason(const Port_view& view, Port_news& news) {
    // A lost port still waits for its device after the link has closed it, until an open says otherwise.
    const bool waiting = view.open ? view.lost : lost_ && view.open_error.empty();
    const std::string_view port = view.open && !waiting ? std::string_view() : view.name;
    const std::string_view reason = waiting     ? std::string_view("lost, waiting for it to come back")
                                    : view.open ? std::string_view()
                                                : std::string_view(view.open_error);
    if (reason == reason_ && (reason.empty() || port == reason_port_))
        return;
    reason_port_ = port;
    reason_ = reason;
    news.reason = reason_.empty() ? std::string() : reason_port_ + ": " + reason_;
}

} // namespace ovex
