#pragma once

#include "signals/Signal_forces.h"
#include "signals/T_signaly.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPoint;
class QWidget;

namespace ovex {

class TconfEdit;

// One captioned panel of the signal display.
struct Tblok {
    std::int8_t first_signal; // the panel's caption is re-set when relabelling reaches this signal
    std::int32_t x_offset;
    std::int32_t y_offset;
    const char* czech; // UTF-8; empty: the panel is hidden
    const char* german;
};

inline constexpr int panel_count = 5;

// The live signals as rows of value editors under four captioned panels. It keeps the records shown (and
// edited) on screen and the records last received, which for a forced signal are the technician's and which
// every write to the controller carries.
class Tsignalypc {
public:
    Tsignalypc() : forces_(shown_, received_) {}
    Tsignalypc(const Tsignalypc&) = delete;
    Tsignalypc& operator=(const Tsignalypc&) = delete;

    // Panels and rows on owner, which owns them; client_height is not used.
    void build(QWidget* owner, int left, int top, bool german, int client_height, bool compact);
    // A right click on a row's name calls menu with the signal and the screen position; rows built later
    // get it too. Until it is set, a name has no menu of its own.
    using Name_menu = std::function<void(int signal, const QPoint& where)>;
    void set_name_menu(Name_menu menu);
    // Names and captions in the chosen language; nothing before the build.
    void relabel(bool german, bool compact);

    // One record of a reply; a signal the technician forces keeps the technician's record.
    void store_received(T_signal record, int index);
    // After the last record of a reply: rows follow the received records, forced signals go the other way,
    // and a row holding typed text that is not yet taken waits until it is taken or left.
    void refresh_from_received();
    // The next periodic request must be a write: a signal is forced, or a release is not yet confirmed.
    bool write_pending() const { return forces_.write_pending(); }
    // The received set's records of block 1 or 2, the data of a write.
    const std::uint8_t* block_data(int block) const;
    // A write of that block has gone out.
    void block_written(int block) { forces_.block_written(block); }

    // The signals forced, or released and not yet confirmed by the controller, and who holds them.
    int forced_count() const { return forces_.forced_count(); }
    std::vector<Forced_signal> forced_signals() const { return forces_.forced_signals(); }
    const Signal_forces& forces() const { return forces_; }
    // Every force and release as the controller confirms it.
    void set_force_listener(Signal_forces::Listener listener) { forces_.set_listener(std::move(listener)); }
    // Clears every force box; the releases go out as clearing each box would send them.
    void release_all() { release(true); }
    // The same for the signals forced here only: what the controller holds on its own stays.
    void release_own() { release(false); }
    // Forced here, or released and not yet confirmed: what a release of the own forces waits for.
    int own_forced_count() const;
    static int block_first(int block);
    static int block_count(int block);
    static int block_bytes(int block);
    // The controller's hydraulic scheme, carried in signal 79.
    std::int16_t scheme_number() const;

    bool built() const { return built_; }
    // A reply of each block has been taken in since the start.
    bool has_both_blocks() const { return block_stored_[0] && block_stored_[1]; }
    T_signaly& shown() { return shown_; }
    const T_signaly& received() const { return received_; }
    // Null for a spare slot and before the build.
    TconfEdit* row(int signal) const { return rows_.at(static_cast<std::size_t>(signal)); }
    QLabel* panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }

private:
    void build_row(QWidget* owner, int signal, int x, int& y, bool german, bool compact);
    void release(bool with_controller_held);
    void offer_name_menu(int signal);
    void fit_names();
    // The row's tool-tip for a force the controller holds or a release it has not confirmed yet.
    void note_force(int signal);

    T_signaly shown_;
    T_signaly received_;
    std::array<TconfEdit*, signal_count> rows_{};
    Signal_forces forces_;
    bool built_ = false;
    bool german_ = false;
    std::array<QLabel*, panel_count> panels_{};
    std::array<bool, 2> block_stored_{};
    Name_menu name_menu_;
};

} // namespace ovex
