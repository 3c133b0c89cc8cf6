/*
 * Keeps a short history per chosen signal for plotting. A signal enters through choose, directly
 * or from settings text, and only if can_plot accepts it; take then turns each chosen record into
 * a number with trend_value and appends it. The flags, point queues and take counter are the only
 * state, and chosen_ and points_ share the signal number as index.
 */
#include "signals/Trend_store.h"

#include "signals/Signal_catalogue.h"

#include <charconv>

namespace ovex {

namespace {

bool in_range(int signal) {
    return signal >= 0 && signal < signal_count;
}

} // namespace

bool Trend_store::can_plot(int signal) {
    if (!in_range(signal))
        return false;
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    return entry.kind != kind_nepo && !is_spare_slot(entry);
}

// Leaves value untouched when it returns false. On/off gives 1 or 0, a vent its raw number, and
// other used kinds are stored in tenths, so 215 becomes 21.5.
bool trend_value(const T_signal& record, double& value) {
    if (record.state() != state_ok)
        return false;
    switch (record.kind()) {
    case kind_nepo:
        return false;
    case kind_onoff:
        value = record.on_off().on() ? 1.0 : 0.0;
        return true;
    case kind_vent:
        value = record.value();
        return true;
    default:
        value = record.value() / 10.0;
        return true;
    }
}

bool Trend_store::chosen(int signal) const {
    return in_range(signal) && chosen_[static_cast<std::size_t>(signal)];
}

// The queue is emptied on every accepted call, so choosing an already chosen signal also restarts
// its curve.
void Trend_store::choose(int signal, bool on) {
    if (!can_plot(signal))
        return;
    chosen_[static_cast<std::size_t>(signal)] = on;
    points_[static_cast<std::size_t>(signal)].clear();
}

std::vector<int> Trend_store::chosen_signals() const {
    std::vector<int> signals;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (chosen(signal))
            signals.push_back(signal);
    }
    return signals;
}

std::string Trend_store::chosen_text() const {
    std::string text;
    for (const int signal : chosen_signals())
        text += (text.empty() ? "" : ",") + std::to_string(signal);
    return text;
}

// With "5,x,61" the middle entry fails to parse and is skipped. The last entry has no comma, so
// its end is the text's size and start then passes it, ending the loop.
void Trend_store::choose_from_text(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        int signal = -1;
        const char* first = text.data() + start;
        const char* last = text.data() + comma;
        const auto [end, error] = std::from_chars(first, last, signal);
        if (error == std::errc{} && end == last)
            choose(signal, true);
        start = comma + 1;
    }
}

void Trend_store::take(double ms, const T_signaly& set) {
    ++takes_;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!chosen_[static_cast<std::size_t>(signal)])
            continue;
        std::deque<Trend_point>& points = points_[static_cast<std::size_t>(signal)];
        // Trimming comes before the state check, so old points expire even while the signal has no
        // valid value.
        while (!points.empty() && (points.size() >= points_per_signal || points.front().ms < ms - kept_ms))
            points.pop_front();
        double value = 0;
        if (trend_value(set[signal], value))
            points.push_back({ms, value});
    }
}

const std::deque<Trend_point>& Trend_store::points(int signal) const {
    return points_.at(static_cast<std::size_t>(signal));
}

Trend_axis Trend_store::axis_of(int signal) {
    if (is_temperature(signal))
        return Trend_axis::temperature;
    switch (signal_catalogue().at(static_cast<std::size_t>(signal)).kind) {
    case kind_onoff:
        return Trend_axis::on_off;
    default:
        return Trend_axis::other;
    }
}

} // namespace ovex
