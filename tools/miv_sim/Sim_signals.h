#pragma once

#include "signals/T_signaly.h"
#include "tools/miv_sim/Sim_plant.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ovex::sim {

// The controller's 100 live signals. Values are a pure function of the clock, so a test can say what the
// controller reports at any moment: temperatures drift around their working points, relays switch on their
// own periods, the frost sensor is in error, the zone 2 room sensor is not fitted, and signal 79 carries
// the hydraulic scheme number. A record the terminal forces is reported as forced until it is released.
class Sim_signals {
public:
    explicit Sim_signals(std::uint16_t scheme);

    // The set as the controller would report it at time now, forced records included.
    T_signaly at(std::chrono::microseconds now) const;
    // The data of block 1 or 2 at time now (236 or 164 bytes); empty for any other block.
    std::vector<std::uint8_t> block(int block, std::chrono::microseconds now) const;

    // Takes the records of a write to block 1 or 2: a non-zero force byte holds the record as given, a zero
    // force byte releases that signal. Only whole records are taken. Returns how many records were forced.
    int take_write(int block, std::span<const std::uint8_t> data);

    // From now on the plant's signals follow a small heating plant instead of their fixed drift.
    void enable_dynamics() { plant_.emplace(); }
    // Moves the plant on, when there is one.
    void advance(std::chrono::microseconds now) {
        if (plant_)
            plant_->advance(now);
    }
    const std::optional<Sim_plant>& plant() const { return plant_; }

    bool forced(int index) const { return forced_.at(static_cast<std::size_t>(index)).has_value(); }
    std::uint16_t scheme() const { return scheme_; }

private:
    T_signal live(int index, std::chrono::microseconds now) const;

    std::uint16_t scheme_;
    std::array<std::optional<T_signal>, signal_count> forced_{};
    std::optional<Sim_plant> plant_;
};

// Signals with a fixed role in the simulated plant.
inline constexpr int sensor_in_error = 4;    // frost protection sensor
inline constexpr int sensor_not_fitted = 16; // room sensor of zone 2
inline constexpr int scheme_signal = 79;

} // namespace ovex::sim
