#pragma once

#include "serial/Port_io.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace ovex {

class Tserial_event;

// What the watcher thread reports to its owner.
enum class Notification : int {
    started = 0,
    stopped = 1,
    write_done = 2,
    data_received = 3,
};

// Called on the watcher thread; context is the owner's, given at construction.
using Notify_function = void (*)(void* context, Tserial_event& watcher, Notification kind);

// Owns the open port and a thread of its own that does every read and write on it, so the main thread never
// waits for the device. Takes one block at a time for writing; received bytes go to the owner one read at
// a time through data_received.
class Tserial_event {
public:
    static constexpr std::uint32_t write_capacity = 1024;

    // Result codes of open_device.
    using enum Open_result;

    Tserial_event(Notify_function notify, void* context);
    ~Tserial_event();
    Tserial_event(const Tserial_event&) = delete;
    Tserial_event& operator=(const Tserial_event&) = delete;

    // Opens the port of that name and starts the thread; returns one of the codes above. parity_code is a
    // Parity.
    Open_result open_device(const char* name, std::uint32_t baud, int parity_code, int data_bits);
    // Ends the thread, which closes the port; gives up waiting after 2000 ms and keeps a thread that has not
    // ended. Such a thread is never waited for again: open_device fails with 8 at once until it has ended.
    void stop();
    // Takes a block of 1..1023 bytes unless a block is still being written; a refused block is lost. A block
    // taken while no thread runs is dropped by the next open_device: a new port starts with nothing pending.
    void post_write(const std::uint8_t* bytes, std::uint32_t count);
    // The thread body; reports everything through notify and throws nothing.
    void run();
    // For the data_received handler, once it has taken the bytes of the last read; room is how many more it
    // can take, which sizes the next read where the system can read what has arrived in one call, and
    // deliver_by, when given, is when the bytes gathered for it must be handed over at the latest;
    // not_before, when the bytes its reader waits for cannot all be there sooner.
    void start_next_read() { io_.signal(Port_event::start_read); }
    void start_next_read(std::uint32_t room, Port_io::Deadline deliver_by = std::nullopt,
                         Port_io::Deadline not_before = std::nullopt);
    // For owners that are going away: signals stop and waits up to 2000 ms (not at all for a thread already
    // waited for). False when the thread still runs; it is then let go and must find its owner's memory
    // still there, so the program has to end without freeing it.
    bool finish();

    std::atomic<std::uint8_t> running{0};
    // The device path of the last port opened; on POSIX it can be longer than a Windows path.
    std::string device_name;
    // Why the last open_device failed, for the user; empty after one that worked.
    std::string open_error;
    std::uint32_t baud_rate = 0;
    std::int32_t parity = 0;
    std::atomic<std::uint8_t> write_busy{0};
    // The read and its buffer belong to the watcher thread and its data_received handler.
    std::uint8_t read_busy = 0;
    std::array<std::uint8_t, 1025> read_buffer{};
    std::uint32_t read_size = 1;
    Port_io::Deadline read_deliver_by;
    Port_io::Deadline read_not_before;
    std::uint32_t read_count = 0;
    std::array<std::uint8_t, write_capacity> write_buffer{};
    std::uint32_t write_length = 0;

private:
    bool serve(int event);
    bool read_done();
    bool start_read();
    bool write_done();
    bool start_write();
    void notify(Notification kind) { notify_(context_, *this, kind); }
    void mark_ended();
    bool wait_for_end(std::chrono::milliseconds limit);
    bool reap_thread();
    bool join_within(std::chrono::milliseconds limit);
    void drop_pending_write();

    Port_io io_;
    Notify_function notify_;
    void* context_;
    // A write started on the device and not yet complete; watcher thread only.
    bool writing_ = false;
    std::thread thread_;
    std::mutex end_mutex_;
    std::condition_variable end_signal_;
    bool ended_ = true;
    // The thread outlived a wait for its end; it is only looked at, never waited for, from then on.
    bool waited_out_ = false;
};

} // namespace ovex
