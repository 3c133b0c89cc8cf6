#include "serial/Tserial_event.h"

#include "serial/Port_names.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

namespace ovex {

namespace {

constexpr std::chrono::milliseconds stop_limit{2000};

std::string failure_text(Open_result result, const std::string& system_reason) {
    if (result == no_name)
        return "No port name";
    if (result == events_missing)
        return "The system gave the port watcher no events";
    return system_reason;
}

} // namespace

Tserial_event::Tserial_event(Notify_function notify, void* context) : notify_(notify), context_(context) {}

Tserial_event::~Tserial_event() {
    finish();
}

Open_result Tserial_event::open_device(const char* name, std::uint32_t baud, int parity_code, int data_bits) {
    open_error.clear();
    // A thread that still will not end keeps the port it has; the main thread must not wait on it for ever.
    if (!reap_thread()) {
        open_error = "The port's last watcher has not ended yet";
        return open_failed;
    }
    io_.close();

    Open_result result = opened;
    if (name == nullptr || *name == '\0') {
        result = no_name;
    } else {
        device_name = port_device_path(name);
        baud_rate = baud;
        parity = parity_code;
        result = io_.open(device_name, baud, parity_code, data_bits);
    }
    if (!io_.events_ok())
        result = events_missing;
    if (result != opened) {
        open_error = failure_text(result, io_.open_error());
        io_.close();
        return result;
    }

    // A stop meant for an earlier thread must not end this one, and a block left from the last port (taken
    // after its thread ended) must not be the first thing this one sends.
    io_.reset(Port_event::stop);
    drop_pending_write();
    // Set here rather than by the thread, so a stop right after this call cannot miss the new thread.
    running.store(1);
    {
        std::lock_guard lock(end_mutex_);
        ended_ = false;
    }
    // The only place the standard library reports a failure by throwing; it becomes a result code here.
    try {
        thread_ = std::thread([this]() noexcept { run(); });
    } catch (const std::system_error& error) {
        open_error = error.what();
        running.store(0);
        mark_ended();
        io_.close();
        return open_failed;
    }
    return opened;
}

void Tserial_event::stop() {
    if (running.load() == 0)
        return;
    running.store(0);
    io_.signal(Port_event::stop);
    if (thread_.joinable())
        join_within(stop_limit);
}

bool Tserial_event::finish() {
    if (!thread_.joinable())
        return true;
    running.store(0);
    io_.signal(Port_event::stop);
    if (join_within(stop_limit))
        return true;
    // std::thread ends the program when destroyed unjoined; the thread is the owner's problem now.
    thread_.detach();
    return false;
}

// Joins a thread that ended by itself or outlived a stop; a running one that has not been waited for yet gets
// stop's time limit. False when it is still running.
bool Tserial_event::reap_thread() {
    if (!thread_.joinable())
        return true;
    io_.signal(Port_event::stop);
    return join_within(stop_limit);
}

// Waits up to limit for the thread to end and joins it; a thread that has already outlived one wait is only
// looked at, so a watcher stuck in the system costs the main thread its wait once, not on every open.
bool Tserial_event::join_within(std::chrono::milliseconds limit) {
    if (!wait_for_end(waited_out_ ? std::chrono::milliseconds(0) : limit)) {
        waited_out_ = true;
        return false;
    }
    thread_.join();
    waited_out_ = false;
    return true;
}

// Only while no thread runs.
void Tserial_event::drop_pending_write() {
    io_.reset(Port_event::start_write);
    write_busy.store(0);
}

void Tserial_event::start_next_read(std::uint32_t room, Port_io::Deadline deliver_by,
                                    Port_io::Deadline not_before) {
    read_size = std::min<std::uint32_t>(port_read_size(room), read_buffer.size());
    read_deliver_by = deliver_by;
    read_not_before = not_before;
    io_.signal(Port_event::start_read);
}

bool Tserial_event::wait_for_end(std::chrono::milliseconds limit) {
    std::unique_lock lock(end_mutex_);
    return end_signal_.wait_for(lock, limit, [this] { return ended_; });
}

void Tserial_event::mark_ended() {
    std::lock_guard lock(end_mutex_);
    ended_ = true;
    end_signal_.notify_all();
}

void Tserial_event::post_write(const std::uint8_t* bytes, std::uint32_t count) {
    if (bytes == nullptr || count == 0 || count >= write_capacity)
        return;
    std::uint8_t idle = 0;
    if (!write_busy.compare_exchange_strong(idle, 1))
        return;
    std::memcpy(write_buffer.data(), bytes, count);
    write_length = count;
    io_.signal(Port_event::start_write);
}

void Tserial_event::run() {
    // write_busy is left as it is: 1 here means a block posted for this port since open_device, still
    // waiting for its start-write event.
    read_busy = 0;
    read_deliver_by.reset();
    read_not_before.reset();
    writing_ = false;
    notify(Notification::started);
    io_.signal(Port_event::start_read);
    for (;;) {
        const int event = io_.wait();
        if (event < 0 || event >= port_event_count || !serve(event))
            break;
    }
    running.store(0);
    io_.close();
    // A block cut off by the end of the thread is lost with the port; the next one must not be refused.
    // One accepted but not started is dropped by the next open_device.
    if (writing_)
        write_busy.store(0);
    notify(Notification::stopped);
    mark_ended();
}

// False when the thread has to leave.
bool Tserial_event::serve(int event) {
    switch (static_cast<Port_event>(event)) {
    case Port_event::stop:
        return false;
    case Port_event::read_done:
        return read_done();
    case Port_event::start_read:
        return start_read();
    case Port_event::write_done:
        return write_done();
    case Port_event::start_write:
        return start_write();
    }
    return false;
}

bool Tserial_event::read_done() {
    std::uint32_t count = 0;
    const Io_state state = io_.read_result(count);
    if (state == Io_state::failed)
        return false;
    if (state == Io_state::pending)
        return true;
    io_.reset(Port_event::read_done);
    read_count = count;
    read_busy = 0;
    if (read_count > 0)
        notify(Notification::data_received);
    return true;
}

bool Tserial_event::start_read() {
    if (read_busy == 1)
        return true;
    read_busy = 1;
    return io_.start_read(read_buffer.data(), read_size, read_deliver_by, read_not_before) !=
           Io_state::failed;
}

bool Tserial_event::write_done() {
    const Io_state state = io_.write_result();
    if (state == Io_state::failed)
        return false;
    if (state == Io_state::pending)
        return true;
    io_.reset(Port_event::write_done);
    writing_ = false;
    write_busy.store(0);
    notify(Notification::write_done);
    return true;
}

bool Tserial_event::start_write() {
    writing_ = true;
    return io_.start_write(write_buffer.data(), write_length) != Io_state::failed;
}

} // namespace ovex
