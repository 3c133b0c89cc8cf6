/*
 * Tracks who holds each signal forced and reconciles the records the user edits with those
 * exchanged with the controller. For a reply, store takes in the records, refresh then judges the
 * user's edit and after it the reply, and shown_drawn notes what the row ended up showing. A
 * release goes from to_write to written in block_written and ends when a later reply no longer
 * reports the force. A release is pending only while the holder is none: take_over clears the
 * release, and begin_release clears the holder.
 */
#include "signals/Signal_forces.h"

#include "signals/Signal_catalogue.h"

#include <utility>

namespace ovex {

namespace {

bool spare(int signal) {
    return is_spare_slot(signal_catalogue()[static_cast<std::size_t>(signal)]);
}

// As the row shows it: entering and leaving an on/off row's edit stores 10 for its 1, which changes
// nothing the technician meant.
bool looks_the_same(const T_signal& a, const T_signal& b) {
    return (a.force() != 0) == (b.force() != 0) && a.kind() == b.kind() && a.state() == b.state() &&
           a.value_text() == b.value_text();
}

} // namespace

void Signal_forces::store(const T_signal& record, int index) {
    if (index < 0 || index >= signal_count)
        return;
    Track& t = track(index);
    // Set before the early return below, so that a reply can confirm the technician's force even
    // though its record is not taken over.
    t.fresh = true;
    t.reported = record;
    // The technician's record stays what the writes carry; a release carries force byte 0; anything else
    // goes back as the controller reported it, so a write changes nothing the technician did not change.
    if (t.holder == Force_holder::technician && !spare(index))
        return;
    received_[index] = record;
    if (t.release != Release::none)
        received_[index].set_force(0);
}

bool Signal_forces::refresh(int signal, bool row_holds_typed_text) {
    // The edit is judged first, so that a box ticked since the last refresh already counts as the
    // technician's when the reply is read.
    follow_technician(signal);
    follow_reply(signal);
    Track& t = track(signal);
    if (t.holder == Force_holder::technician) {
        received_[signal] = shown_[signal];
        return false;
    }
    if (row_holds_typed_text)
        return false;
    shown_[signal] = received_[signal];
    // With no holder the shown force byte must be 0, or the next follow_technician would read it
    // as a freshly ticked box and take the signal over.
    if (t.holder == Force_holder::none)
        shown_[signal].set_force(0);
    return true;
}

void Signal_forces::follow_technician(int signal) {
    Track& t = track(signal);
    const bool ticked = shown_[signal].force() != 0;
    switch (t.holder) {
    case Force_holder::technician:
        if (!ticked)
            begin_release(signal);
        return;
    case Force_holder::controller:
        if (looks_the_same(shown_[signal], t.drawn))
            return;
        if (ticked)
            take_over(signal);
        else
            begin_release(signal);
        return;
    case Force_holder::none:
        if (ticked)
            take_over(signal);
        return;
    }
}

void Signal_forces::follow_reply(int signal) {
    Track& t = track(signal);
    if (!std::exchange(t.fresh, false))
        return;
    const bool reported = t.reported.force() != 0;
    // Only a reply that follows the write says anything about the release. If it still reports the
    // force, the release goes back to to_write and is sent again; a reply seen while still in
    // to_write changes nothing.
    if (t.release == Release::written) {
        t.release = reported ? Release::to_write : Release::none;
        if (!reported)
            tell(Force_news::What::released, signal);
    }
    switch (t.holder) {
    case Force_holder::none:
        if (reported && t.release == Release::none) {
            t.holder = Force_holder::controller;
            tell(Force_news::What::held_by_controller, signal);
        }
        return;
    case Force_holder::controller:
        if (!reported) {
            t.holder = Force_holder::none;
            tell(Force_news::What::dropped_by_controller, signal);
        }
        return;
    case Force_holder::technician: {
        // A new value while forced is confirmed on its own.
        const std::int16_t value = shown_[signal].value();
        // News is given once per value: after 215 is confirmed, further replies with 215 are
        // silent, and a change to 220 is told when the controller reports 220.
        if (reported && t.reported.value() == value && t.confirmed != value) {
            t.confirmed = value;
            tell(Force_news::What::forced, signal);
        }
        return;
    }
    }
}

void Signal_forces::take_over(int signal) {
    Track& t = track(signal);
    t.holder = Force_holder::technician;
    t.release = Release::none;
    t.confirmed.reset();
}

// The shown record, force byte 0, is what the next writes of its block carry.
void Signal_forces::begin_release(int signal) {
    Track& t = track(signal);
    t.holder = Force_holder::none;
    t.release = Release::to_write;
    t.confirmed.reset();
    received_[signal] = shown_[signal];
    received_[signal].set_force(0);
}

void Signal_forces::shown_drawn(int signal) {
    track(signal).drawn = shown_[signal];
}

void Signal_forces::block_written(int block) {
    const int first = block_first(block);
    for (int signal = first; signal < first + block_count(block); ++signal) {
        Track& t = track(signal);
        if (t.release == Release::to_write)
            t.release = Release::written;
    }
}

void Signal_forces::release(int signal) {
    if (signal < 0 || signal >= signal_count || spare(signal))
        return;
    if (holder(signal) == Force_holder::none)
        return;
    // The shown byte is cleared as well, because a nonzero one would make the next refresh take
    // the signal over again.
    shown_[signal].set_force(0);
    begin_release(signal);
}

bool Signal_forces::write_pending() const {
    for (const Track& t : tracks_) {
        if (t.holder == Force_holder::technician || t.release != Release::none)
            return true;
    }
    return false;
}

int Signal_forces::forced_count() const {
    int count = 0;
    for (int signal = 0; signal < signal_count; ++signal)
        count += forced(signal) ? 1 : 0;
    return count;
}

std::vector<Forced_signal> Signal_forces::forced_signals() const {
    std::vector<Forced_signal> list;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (!forced(signal))
            continue;
        const Track& t = track(signal);
        // An empty confirmed compares unequal to any value, and editing the value makes this false
        // until the controller reports the new one.
        const bool confirmed = t.holder == Force_holder::technician && t.confirmed == shown_[signal].value();
        list.push_back({signal, t.holder, t.release != Release::none, confirmed,
                        t.holder == Force_holder::technician ? shown_[signal] : received_[signal]});
    }
    return list;
}

void Signal_forces::tell(Force_news::What what, int signal) const {
    if (listener_)
        listener_({what, signal, track(signal).reported});
}

} // namespace ovex
