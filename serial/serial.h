#pragma once

#include "serial/List_control.h"
#include "serial/Port_names.h"
#include "serial/Rx_ring.h"
#include "serial/Rx_wake.h"
#include "serial/Tserial_event.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace ovex {

// The COM port the controller is reached through: which ports are present, which one is selected, whether it
// is open. Everything runs on the main thread except on_watcher_event, which runs on the watcher thread and
// touches only the receive ring, the watcher's start-read event and the reader's wake-up.
class serial {
public:
    static constexpr int max_ports = 20;
    static constexpr int highest_port_number = 99;
    // Bytes taken from one read at most.
    static constexpr std::uint32_t max_read_take = 511;
    // How long before the codec's next look the watcher hands over what it has gathered: time to wake, read
    // and put the bytes in the ring.
    static constexpr std::chrono::microseconds look_lead{500};

    serial();
    ~serial();
    serial(const serial&) = delete;
    serial& operator=(const serial&) = delete;

    // Present means the port has a device here; it is not opened to find out.
    static bool probe_port(const std::string& name);
    void clear_port_list();
    // Stops the watcher (an open port is closed by its thread) and lists up to 20 present ports, lowest
    // numbers first. Callers clear the list first.
    void build_port_list();
    void fill_list_control(List_control& box);
    void select_by_name(const std::string& name);
    std::string state_text() const;
    // Why the last open failed, for the user; empty after one that worked.
    const std::string& open_error() const { return watcher_.open_error; }
    // On an open port this closes it.
    void open_port(std::uint32_t baud_rate);
    void close_port();
    bool is_open() const { return closed_ == 0; }
    // Open, but its watcher has ended by itself: the device hung up or went away (an adapter pulled out).
    // The port stays open in name until it is closed.
    bool lost() const { return closed_ == 0 && watcher_.running.load() == 0; }
    bool has_selection() const { return selected_ >= 0; }
    bool list_built() const { return list_built_ == 1; }

    // A block the watcher refuses (one still being written, or 1024 bytes and more) is lost.
    void write_bytes(const std::uint8_t* bytes, std::uint32_t count);
    std::uint32_t rx_count() const { return rx_ring_.count(); }
    // The same count for an onlooker on another thread (a bench): not taken as the reader's look, whose
    // rhythm the watcher follows.
    std::uint32_t rx_count_for_onlooker() const {
        return (rx_ring_.write_index() + Rx_ring::size - rx_ring_.read_index()) % Rx_ring::size;
    }
    std::uint8_t rx_peek(std::uint32_t offset) const { return rx_ring_.peek(offset); }
    void rx_discard(std::uint32_t count) { rx_ring_.discard(count); }
    // For a reader that waits for bytes between its looks; told of every read while it is turned on.
    Rx_wake& rx_wake() { return rx_wake_; }

    // Watcher thread.
    void on_watcher_event(Tserial_event& watcher, Notification kind);

    const std::array<std::string, max_ports>& port_names() const { return port_names_; }
    int selected() const { return selected_; }
    Tserial_event& watcher() { return watcher_; }

private:
    static void notify(void* context, Tserial_event& watcher, Notification kind);

    Tserial_event watcher_;
    Rx_ring rx_ring_;
    Rx_wake rx_wake_;
    std::uint8_t closed_ = 1;
    std::uint8_t list_built_ = 0;
    std::uint8_t list_changed_ = 0;
    std::uint8_t selection_changed_ = 0;
    std::int8_t selected_ = -1;
    std::array<std::string, max_ports> port_names_{};
    // Device path and description of each listed port, as found when the list was built.
    std::array<Port_info, max_ports> port_details_{};
};

} // namespace ovex
