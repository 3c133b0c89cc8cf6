/*
 * Produces the value of every signal for a given moment, either from formulas over the clock or
 * from a record the terminal has forced. No waveform state is kept, so without a plant the same
 * time and the same forced records give the same set. Writes change only the forced records, and
 * block reads build a complete set first and then cut their part out of it.
 */
#include "tools/miv_sim/Sim_signals.h"

#include <algorithm>
#include <cstdint>

namespace ovex::sim {

namespace {

// A temperature's working point and how far it drifts either side, in tenths, and the drift period.
struct Drift {
    std::int16_t base;
    std::int16_t swing;
    std::int64_t period_s;
};

// A relay or status input: the period of one on/off cycle (0: it stays at level).
struct Switching {
    std::int64_t period_s;
    bool level;
};

// Values are in tenths: signal 0 moves between 47.0 and 50.0 over 170 s. An index without an entry
// gives none, and the caller then leaves the record's value as it was.
std::optional<Drift> drift_of(int index) {
    switch (index) {
    case 0:
        return Drift{485, 15, 170};
    case 1:
        return Drift{420, 20, 130};
    case 2:
        return Drift{350, 15, 150};
    case 3:
        return Drift{-25, 10, 600};
    case 5:
        return Drift{680, 30, 90};
    case 6:
        return Drift{520, 25, 110};
    case 7:
        return Drift{750, 20, 240};
    case 8:
        return Drift{600, 20, 260};
    case 9:
        return Drift{450, 20, 280};
    case 10:
        return Drift{700, 15, 250};
    case 11:
        return Drift{550, 15, 270};
    case 12:
        return Drift{400, 15, 290};
    case 13:
        return Drift{350, 100, 300};
    case 14:
        return Drift{1400, 150, 80};
    case 15:
        return Drift{215, 5, 400};
    case 17:
        return Drift{1800, 200, 70};
    case 59:
        // A swing of 0 makes a constant. The period still has to be non-zero, because the wave
        // takes a remainder by it.
        return Drift{450, 0, 1};
    case 60:
        return Drift{380, 0, 1};
    case 69:
        return Drift{550, 30, 200};
    case 70:
        return Drift{210, 0, 1};
    case 71:
        return Drift{200, 0, 1};
    case 72:
        return Drift{500, 0, 1};
    case 73:
        return Drift{850, 0, 1};
    case 78:
        return Drift{450, 25, 320};
    case 80:
        return Drift{10, 0, 1};
    case 81:
        return Drift{20, 0, 1};
    case 82:
        return Drift{10, 0, 1};
    default:
        return std::nullopt;
    }
}

// Unlisted inputs stay off, and a period of 0 with a true level stays on.
Switching switching_of(int index) {
    switch (index) {
    case 25:
        return {0, true};
    case 35:
        return {20, false};
    case 36:
        return {30, false};
    case 37:
        return {45, false};
    case 38:
        return {60, false};
    case 39:
        return {25, false};
    case 40:
        // The burner entry further down repeats this period; change both together or the two drift
        // apart.
        return {40, false};
    case 42:
        return {15, false};
    case 43:
        return {10, false};
    case 44:
        return {17, false};
    case 45:
        return {12, false};
    case 46:
        return {22, false};
    case 47:
        return {14, false};
    case 48:
        return {50, false};
    case 49:
        return {35, false};
    case 61:
        return {40, false}; // the burner follows the boiler relay
    case 62:
        return {0, true};
    case 65:
        return {40, false};
    default:
        return {0, false};
    }
}

// A triangle wave from -swing to +swing and back over the period.
std::int16_t drifted(const Drift& drift, std::int64_t ms) {
    const std::int64_t period = drift.period_s * 1000;
    const std::int64_t phase = ms % period;
    const std::int64_t half = period / 2;
    const std::int64_t rising = phase < half ? phase : period - phase; // 0 .. half
    // Multiplying before dividing keeps the precision. For base 485, swing 15 and 170 s, half is
    // 85000: at 0 s the offset is -15 (470), at 42.5 s it is 0 (485) and at 85 s it is +15 (500).
    const std::int64_t offset = half == 0 ? 0 : (2 * rising - half) * drift.swing / half;
    return static_cast<std::int16_t>(drift.base + offset);
}

bool switched(const Switching& switching, std::int64_t ms) {
    if (switching.period_s == 0)
        return switching.level;
    // On for the first half of each cycle.
    return ms % (switching.period_s * 1000) < switching.period_s * 500;
}

} // namespace

Sim_signals::Sim_signals(std::uint16_t scheme) : scheme_(scheme) {}

// Picks the first source that applies: the sensor in error, the sensor not fitted, the scheme
// number, the plant, then the switching or drifting formula. The order matters, since the special
// signals have to win over a plant or a waveform for the same index. The index must lie within the
// catalogue, as it is not checked here.
T_signal Sim_signals::live(int index, std::chrono::microseconds now) const {
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    T_signal record;
    const std::uint8_t kind = signal_catalogue()[static_cast<std::size_t>(index)].kind;
    record.set_kind(kind);
    // Such an entry carries its kind and nothing else, so it skips the state and value below.
    if (kind == kind_nepo)
        return record;
    record.set_state(state_ok);
    if (index == sensor_in_error) {
        record.set_state(state_chyb);
        record.set_value(-32768); // an open input reads the bottom of the scale
    } else if (index == sensor_not_fitted) {
        record.set_state(state_nepr);
    } else if (index == scheme_signal) {
        record.set_value(static_cast<std::int16_t>(scheme_));
    } else if (const auto driven = plant_ ? plant_->value(index) : std::nullopt) {
        // A plant answers only for the signals it drives; the others fall through to the formulas,
        // so both kinds can appear in one set.
        record.set_value(*driven);
    } else if (kind == kind_onoff) {
        record.set_value(switched(switching_of(index), ms) ? 1 : 0);
    } else if (const auto drift = drift_of(index)) {
        record.set_value(drifted(*drift, ms));
    }
    return record;
}

T_signaly Sim_signals::at(std::chrono::microseconds now) const {
    T_signaly set;
    for (int index = 0; index < signal_count; ++index) {
        const auto& held = forced_[static_cast<std::size_t>(index)];
        // A forced record replaces the live one whole, state included, and not just its value.
        set[index] = held ? *held : live(index, now);
    }
    return set;
}

// The set is local, so the bytes are copied out before it goes away. A block without data gives an
// empty result.
std::vector<std::uint8_t> Sim_signals::block(int block, std::chrono::microseconds now) const {
    const T_signaly set = at(now);
    const std::uint8_t* first = block_data(set, block);
    if (first == nullptr)
        return {};
    return std::vector<std::uint8_t>(first, first + block_bytes(block));
}

// Takes a block write as a list of 4-byte records, one per signal from the block's first. A record
// with its force field set pins that signal until a later write releases it. The result counts the
// records that pinned a signal, not those that were read, so a write that only releases returns 0.
int Sim_signals::take_write(int block, std::span<const std::uint8_t> data) {
    if (block_count(block) == 0)
        return 0;
    // Surplus records and an incomplete last one are ignored: 10 bytes give 2 records. The limit
    // also keeps the index below inside the block's own signals.
    const std::size_t records = std::min(data.size() / 4, static_cast<std::size_t>(block_count(block)));
    int forced_count = 0;
    for (std::size_t k = 0; k < records; ++k) {
        const T_signal record = T_signal::from_bytes(data.data() + 4 * k);
        auto& held = forced_[static_cast<std::size_t>(block_first(block)) + k];
        if (record.force() != 0) {
            held = record;
            ++forced_count;
        } else {
            // A record without force hands the signal back to its live value. Signals beyond the
            // end of a short write keep what they had.
            held.reset();
        }
    }
    return forced_count;
}

} // namespace ovex::sim
