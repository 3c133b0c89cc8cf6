#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ovex::sim {

// A small heating plant for demonstrations, moved on by the simulator's clock: the boiler heats while its
// burner is on and cools while it is off, the burner switching at two set points; the return follows the
// flow; the zone 1 mixing valve opens or closes toward the zone's flow set point, its servo relays showing
// which way it runs; the outdoor temperature drifts. Deterministic: the same clock gives the same values.
class Sim_plant {
public:
    static constexpr double burner_on_below = 62.0;
    static constexpr double burner_off_above = 74.0;
    static constexpr double zone_1_set_point = 45.0;

    // Moves the plant on to time now, in steps of a tenth of a second.
    void advance(std::chrono::microseconds now);
    // The value the plant gives a signal (tenths for temperatures, 0/1 for relays); none for the signals
    // the plant does not drive.
    std::optional<std::int16_t> value(int signal) const;

    double boiler() const { return boiler_; }
    double zone_1_flow() const { return zone_1_; }
    double valve() const { return valve_; }
    bool burner() const { return burner_; }

private:
    void step(double seconds);

    std::chrono::microseconds now_{};
    double boiler_ = 58.0;
    double boiler_return_ = 46.0;
    double zone_1_ = 38.0;
    double valve_ = 30.0; // percent open
    double outdoor_ = -2.5;
    bool burner_ = false;
    int valve_direction_ = 0; // 1 opening, -1 closing, 0 at rest
};

} // namespace ovex::sim
