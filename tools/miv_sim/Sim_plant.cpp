/*
 * Integrates a few coupled temperatures and a valve position in fixed steps. Advancing cuts the
 * caller's clock into whole steps, and reading a signal reports the state after the latest one
 * without moving anything. Within a step the order counts: burner, boiler, return, valve, then
 * zone, each using values just updated.
 */
#include "tools/miv_sim/Sim_plant.h"

#include <algorithm>
#include <cmath>

namespace ovex::sim {

namespace {

constexpr std::chrono::microseconds step_length{100'000};
constexpr double heating_per_s = 0.8;
constexpr double cooling_per_s = 0.35;
constexpr double return_lag_per_s = 0.08;
constexpr double return_drop = 12.0;
constexpr double mixing_lag_per_s = 0.25;
constexpr double zone_return = 30.0;
constexpr double valve_per_s = 2.5;
constexpr double valve_dead_band = 0.6;
constexpr double outdoor_base = -2.5;
constexpr double outdoor_swing = 1.5;
constexpr double outdoor_period_s = 900.0;
constexpr double pi = 3.14159265358979323846;

// Signals the plant drives.
constexpr int zone_1_flow_signal = 1;
constexpr int outdoor_signal = 3;
constexpr int boiler_flow_signal = 5;
constexpr int boiler_return_signal = 6;
constexpr int boiler_relay_signal = 40;
constexpr int servo_1_direction_signal = 42;
constexpr int servo_1_running_signal = 43;
constexpr int zone_1_set_point_signal = 59;
constexpr int burner_signal = 61;

// Rounds to the nearest tenth instead of cutting off: 44.96 becomes 450.
std::int16_t tenths(double degrees) {
    return static_cast<std::int16_t>(std::lround(degrees * 10));
}

} // namespace

void Sim_plant::advance(std::chrono::microseconds now) {
    // Time short of a full step waits for the next call: 250 ms runs two steps and leaves 50 ms.
    // The result therefore doesn't depend on how often this is called, and an earlier time does
    // nothing.
    while (now_ + step_length <= now) {
        now_ += step_length;
        step(std::chrono::duration<double>(step_length).count());
    }
}

void Sim_plant::step(double seconds) {
    // Between the two limits the burner keeps its state, which stops it from switching at every
    // step.
    if (boiler_ < burner_on_below)
        burner_ = true;
    else if (boiler_ > burner_off_above)
        burner_ = false;
    boiler_ += (burner_ ? heating_per_s : -cooling_per_s) * seconds;
    // Closes 0.8 % of the remaining gap per 0.1 s step.
    boiler_return_ += (boiler_ - return_drop - boiler_return_) * return_lag_per_s * seconds;

    const double error = zone_1_set_point - zone_1_;
    // Within 0.6 degrees of the set point the valve rests instead of hunting.
    valve_direction_ = error > valve_dead_band ? 1 : error < -valve_dead_band ? -1 : 0;
    valve_ = std::clamp(valve_ + valve_direction_ * valve_per_s * seconds, 0.0, 100.0);
    // At the starting values, 30 % open and the boiler near 58, this gives 30 + 0.3 * 28 = 38.4
    // degrees.
    const double mixed = zone_return + valve_ / 100.0 * (boiler_ - zone_return);
    zone_1_ += (mixed - zone_1_) * mixing_lag_per_s * seconds;

    const double t = std::chrono::duration<double>(now_).count();
    // Computed from the clock alone, so no error builds up; the second term adds a ripple of at
    // most 0.2 degrees.
    outdoor_ = outdoor_base + outdoor_swing * std::sin(2 * pi * t / outdoor_period_s) +
               0.2 * std::sin(2 * pi * t / 47.0) * std::sin(2 * pi * t / 13.0);
}

std::optional<std::int16_t> Sim_plant::value(int signal) const {
    switch (signal) {
    case zone_1_flow_signal:
        return tenths(zone_1_);
    case outdoor_signal:
        return tenths(outdoor_);
    case boiler_flow_signal:
        return tenths(boiler_);
    case boiler_return_signal:
        return tenths(boiler_return_);
    case boiler_relay_signal:
    case burner_signal:
        return burner_ ? 1 : 0;
    case servo_1_direction_signal:
        // Closing and resting both give 0; the running signal tells them apart.
        return valve_direction_ > 0 ? 1 : 0;
    case servo_1_running_signal:
        return valve_direction_ != 0 ? 1 : 0;
    case zone_1_set_point_signal:
        return tenths(zone_1_set_point);
    default:
        return std::nullopt;
    }
}

} // namespace ovex::sim
