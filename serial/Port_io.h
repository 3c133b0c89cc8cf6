#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ovex {

// The five events of the port watcher, by index; when several are signalled the lowest is served first.
enum class Port_event : int {
    stop = 0,        // automatic reset
    read_done = 1,   // manual reset; signalled by the completion of the read under way
    start_read = 2,  // automatic reset
    write_done = 3,  // manual reset; signalled by the completion of the write under way
    start_write = 4, // automatic reset
};

inline constexpr int port_event_count = 5;

// Result codes of opening a port; assigned, not combined: when several steps fail, the last one's code.
enum Open_result : int {
    opened = 0,
    event_mask_failed = 1,
    timeouts_failed = 2,
    line_failed = 4,
    open_failed = 8,
    no_name = 16,
    events_missing = 32,
};

// Parity codes of the line parameters.
enum Parity : int { no_parity = 0, odd_parity = 1, even_parity = 2 };

// How an overlapped read or write stands.
enum class Io_state {
    done,    // completed; the events say so
    pending, // under way
    failed,  // the device refused it or went away; the watcher gives the port up
};

// The operating system's side of the port watcher: its events, the wait over them, and the device with one
// read and one write under way at a time. One implementation per system (port_posix.cpp, port_win32.cpp).
// Everything but signal() runs on one thread at a time: the owner's main thread while no watcher thread
// runs, the watcher thread while it does. signal() may be called from any thread.
class Port_io {
public:
    Port_io();
    ~Port_io();
    Port_io(const Port_io&) = delete;
    Port_io& operator=(const Port_io&) = delete;

    // False when the system could not give us all five events.
    bool events_ok() const;
    void signal(Port_event event);
    void reset(Port_event event);
    // Blocks until an event is signalled and returns the lowest signalled index, resetting it when it resets
    // automatically; -1 when the wait itself failed.
    int wait();

    // Opens the device at path and sets it up for the watcher: opened, or the code of the last step that
    // failed (open_failed, line_failed, timeouts_failed, event_mask_failed). The device stays open only on
    // opened.
    Open_result open(const std::string& path, std::uint32_t baud_rate, int parity, int data_bits);
    // Why the last open failed, in the system's words; empty after one that worked.
    const std::string& open_error() const { return open_error_; }
    bool is_open() const;
    void close();

    // One read of up to size bytes into buffer; the buffer must stay put until it completes. It completes
    // once bytes have arrived, with what the device holds then (Windows: once the line pauses after them).
    // On a line that hands its bytes over one at a time, POSIX leaves the device alone after each read for
    // up to port_gather_time() and then takes what has gathered, ending the wait in time for deliver_by
    // (when the owner's reader looks next). Given not_before, POSIX leaves the device alone until then: the
    // bytes the reader waits for cannot all have come sooner, and they are taken in one read. Windows pays
    // it no heed.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    Io_state start_read(std::uint8_t* buffer, std::uint32_t size, Deadline deliver_by = std::nullopt,
                        Deadline not_before = std::nullopt);
    // Without waiting: done with the bytes delivered in count, pending, or failed.
    Io_state read_result(std::uint32_t& count);
    Io_state start_write(const std::uint8_t* data, std::uint32_t size);
    Io_state write_result();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string open_error_;
};

// Bytes to ask for in one read when the owner can take room more: room, at least 1.
std::uint32_t port_read_size(std::uint32_t room);

// The longest the device is left alone after a read on a line that hands its bytes over one at a time, so
// that the bytes arriving meanwhile come in one read rather than a wake-up each (POSIX); zero where the
// driver gathers them itself (Windows).
std::chrono::microseconds port_gather_time();

} // namespace ovex
