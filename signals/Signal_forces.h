#pragma once

#include "signals/T_signaly.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ovex {

// Who holds a signal forced, as far as the terminal knows.
enum class Force_holder : std::uint8_t {
    none,
    technician, // ticked here; every write carries it
    controller, // reported by the controller, not set here (left from an earlier visit): never written
};

// A signal the controller holds forced, or may still hold: forced here, found forced, or released here and
// not yet confirmed.
struct Forced_signal {
    int signal = 0;
    Force_holder holder = Force_holder::none;
    // Released here; the controller has not yet reported it free.
    bool releasing = false;
    // The technician's force, reported back by the controller with the technician's value.
    bool confirmed = false;
    // What the rows show: the technician's record, or the controller's.
    T_signal record;
};

// What the controller's replies have confirmed, one signal at a time, when it happens.
struct Force_news {
    enum class What : std::uint8_t {
        forced,                // the controller reports the technician's force with the technician's value
        released,              // a release written here: the controller no longer reports the force
        held_by_controller,    // the controller reports a force not set here
        dropped_by_controller, // a force the controller held on its own is no longer reported
    };
    What what = What::forced;
    int signal = 0;
    // The record as the controller reported it.
    T_signal record;
};

// The forcing of the display's signals, between the records shown (and edited) and the records received,
// which every write carries. A force is the technician's from the moment the box is ticked; a release is
// written with every write of the signal's block until one of them has carried force byte 0 and the
// controller's next reply for that block no longer reports the force. A force the controller reports that
// was not set here is shown as the controller's and never written back changed.
class Signal_forces {
public:
    // Both sets must outlive this object.
    Signal_forces(T_signaly& shown, T_signaly& received) : shown_(shown), received_(received) {}

    // One record of a reply, force byte as the controller sent it, into the received set.
    void store(const T_signal& record, int index);
    // After the last record of a reply, for each used signal: what the technician changed since the last
    // refresh, then what the reply said. True when the row is to show the shown record anew; false for a
    // signal the technician forces, and for a row with typed text not yet taken (shown is left alone).
    bool refresh(int signal, bool row_holds_typed_text);
    // The row has shown the record again; what it shows now is what a change by the technician is told from.
    void shown_drawn(int signal);
    // A write of block 1 or 2 has gone out with the received set's records.
    void block_written(int block);
    // The technician releases signal at once, as clearing its box does; nothing for a signal not forced.
    void release(int signal);

    // A forced signal or a release not yet confirmed: the next exchange must be a write.
    bool write_pending() const;
    Force_holder holder(int signal) const { return track(signal).holder; }
    bool releasing(int signal) const { return track(signal).release != Release::none; }
    // Forced or maybe still forced in the controller.
    bool forced(int signal) const { return holder(signal) != Force_holder::none || releasing(signal); }
    int forced_count() const;
    std::vector<Forced_signal> forced_signals() const;

    // Told of each confirmation as the reply brings it; null tells nobody.
    using Listener = std::function<void(const Force_news&)>;
    void set_listener(Listener listener) { listener_ = std::move(listener); }

private:
    enum class Release : std::uint8_t { none, to_write, written };
    struct Track {
        Force_holder holder = Force_holder::none;
        Release release = Release::none;
        // A reply for the signal's block has come since the last refresh, and what it reported.
        bool fresh = false;
        T_signal reported;
        // The technician's value the controller last reported back forced.
        std::optional<std::int16_t> confirmed;
        // The record last shown for a force the controller holds.
        T_signal drawn;
    };

    Track& track(int signal) { return tracks_[static_cast<std::size_t>(signal)]; }
    const Track& track(int signal) const { return tracks_[static_cast<std::size_t>(signal)]; }
    void follow_technician(int signal);
    void follow_reply(int signal);
    void take_over(int signal);
    void begin_release(int signal);
    void tell(Force_news::What what, int signal) const;

    T_signaly& shown_;
    T_signaly& received_;
    std::array<Track, signal_count> tracks_{};
    Listener listener_;
};

} // namespace ovex
