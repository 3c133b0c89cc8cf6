#pragma once

#include "signals/T_signaly.h"

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace ovex {

// One sample of a signal: when it was taken (milliseconds since the epoch) and its value in the unit the
// display shows (degrees, 0/1, the valve's own number).
struct Trend_point {
    double ms = 0;
    double value = 0;
};

// How a signal is plotted: on the temperature axis (degrees), as on/off steps, or on the axis for other
// values (a valve, or tenths that are not degrees).
enum class Trend_axis { temperature, on_off, other };

// The signals chosen for the trend and the last hour of each, bounded: at two blocks a second an hour is
// 7,200 samples; older samples, and any beyond the bound, are dropped. A sample whose state is not a valid
// value is not kept, so the curve has no made-up points.
class Trend_store {
public:
    static constexpr std::size_t points_per_signal = 7200;
    static constexpr double kept_ms = 3600.0 * 1000.0;

    // A used kind and a name: the signals that have a row on screen.
    static bool can_plot(int signal);
    bool chosen(int signal) const;
    // Choosing a signal starts its curve empty; dropping it forgets its samples. Out of range: nothing.
    void choose(int signal, bool on);
    // The chosen signals, lowest number first.
    std::vector<int> chosen_signals() const;

    // The chosen signals as the settings keep them ("5,40,61") and back; unknown entries are skipped.
    std::string chosen_text() const;
    void choose_from_text(const std::string& text);

    // One sample of every chosen signal at time ms.
    void take(double ms, const T_signaly& set);
    const std::deque<Trend_point>& points(int signal) const;
    // Counts every take, so a view can tell whether it has something new to draw.
    std::size_t takes() const { return takes_; }

    static Trend_axis axis_of(int signal);

private:
    std::array<bool, signal_count> chosen_{};
    std::array<std::deque<Trend_point>, signal_count> points_;
    std::size_t takes_ = 0;
};

// The value a record stands for on the plot; false when its state is not a valid value.
bool trend_value(const T_signal& record, double& value);

} // namespace ovex
