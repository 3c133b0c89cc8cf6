#include "serial/Port_io.h"
#include "serial/Port_names.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ovex {

namespace {

constexpr int no_fd = -1;
using Clock = std::chrono::steady_clock;
// Well inside the 10 ms service tick, and long enough that a line feeding one byte at a time (a pty, some
// adapters) is taken two dozen bytes a read instead of one wake-up a byte.
constexpr std::chrono::microseconds gather_time{2000};
// A read woken by the device that takes fewer bytes than this, and fewer than it asked for, means the line
// hands them over singly.
constexpr std::uint32_t single_bytes = 3;

// Whether the line hands its bytes over one at a time, and if so how long the device is left alone after
// each read. A device that delivers pieces (a USB adapter's latency timer) is read as soon as a piece is
// there. One that wakes the watcher for every byte or two is left alone after each read until the next
// step of a gather_time grid that ends where the owner wants the bytes by (the codec's next look), so a
// frame that has come is still there when it looks. A rest that gathered nothing means the line went quiet.
// A read that filled what it asked for (a burst, or a full ring that takes one byte a read to drop it) is
// followed by the next at once: more may be waiting, and the device must not fill up meanwhile.
class Gather {
public:
    void took(std::uint32_t bytes, std::uint32_t asked, bool after_rest, Clock::time_point now) {
        if (bytes < single_bytes && bytes < asked && !after_rest)
            on_ = true;
        rest_due_ = on_ && bytes < asked;
        read_at_ = now;
    }
    void found_nothing() { on_ = false; }
    // For the read that follows; not before not_before, when given, whatever the line.
    void next_read(std::optional<Clock::time_point> deliver_by, std::optional<Clock::time_point> not_before) {
        until_ = rest_due_ ? rest_end(deliver_by) : Clock::time_point{};
        if (not_before && *not_before > until_)
            until_ = *not_before;
        rest_due_ = false;
    }
    Clock::time_point until() const { return until_; }
    void reset() { *this = Gather{}; }

private:
    Clock::time_point rest_end(std::optional<Clock::time_point> deliver_by) const {
        if (!deliver_by || *deliver_by <= read_at_)
            return read_at_ + gather_time;
        // The part of a step left before the grid's next point; too short a rest would cost a wake-up for
        // nothing, so it joins the step after.
        const auto left = (*deliver_by - read_at_) % gather_time;
        return read_at_ + (left < gather_time / 4 ? left + gather_time : left);
    }

    bool on_ = false;
    bool rest_due_ = false;
    Clock::time_point read_at_{};
    Clock::time_point until_{};
};

// An event is a flag, which is its state, and an eventfd, which only wakes the watcher out of poll. The
// eventfd is written only while the watcher sleeps or is about to, so a busy port costs no syscalls for the
// events the watcher signals to itself.
struct Wake_event {
    std::atomic<bool> signalled{false};
    int fd = no_fd;
};

bool is_automatic(int index) {
    return index == static_cast<int>(Port_event::stop) || index == static_cast<int>(Port_event::start_read) ||
           index == static_cast<int>(Port_event::start_write);
}

bool retry(ssize_t result) {
    return result < 0 && errno == EINTR;
}

void drain(int fd) {
    std::uint64_t count = 0;
    while (retry(::read(fd, &count, sizeof count))) {
    }
}

speed_t speed_of(std::uint32_t baud_rate) {
    switch (baud_rate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

tcflag_t size_bits(int data_bits) {
    switch (data_bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return 0;
    }
}

// Raw 8N1-style line: no flow control of either kind, the lines not dropped on close, every byte passed on
// unchanged, and a read waits for its first byte (no time-outs).
bool set_line(int fd, std::uint32_t baud_rate, int parity, int data_bits) {
    const speed_t speed = speed_of(baud_rate);
    const tcflag_t size = size_bits(data_bits);
    if (speed == B0 || size == 0 || parity < no_parity || parity > even_parity)
        return false;
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    line.c_cflag |= size | CLOCAL | CREAD;
    if (parity == odd_parity)
        line.c_cflag |= PARENB | PARODD;
    if (parity == even_parity)
        line.c_cflag |= PARENB;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

// A pty has no modem lines and refuses the ioctl; that is no failure.
bool clear_dtr_rts(int fd) {
    const int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &lines) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

// The system's reason for a failed open, with what the user can do about the usual ones.
std::string open_reason(int error) {
    const std::string reason = std::strerror(error);
    switch (error) {
    case EACCES:
        return reason + ": add the user to the dialout group";
    case EBUSY:
    case EWOULDBLOCK:
        return reason + ": another program is using the port";
    case ENOTTY:
        return reason + ": the device is not a serial port";
    default:
        return reason;
    }
}

} // namespace

struct Port_io::State {
    std::array<Wake_event, port_event_count> wake;
    // Set before the watcher looks at the flags and polls; a signaller that sees it writes the eventfd.
    std::atomic<bool> sleeping{false};
    int fd = no_fd;

    // The read and the write under way, touched by the waiting thread only.
    std::uint8_t* read_next = nullptr;
    std::uint32_t read_left = 0;
    std::uint32_t read_got = 0;
    bool read_pending = false;
    bool read_complete = false;
    bool read_failed = false;
    // The last read took all the device had: the next waits for the poll to see more rather than trying
    // a read that would find nothing.
    bool drained = false;
    // While it rests, stop and start-write still wake the watcher at once.
    Gather gather;

    const std::uint8_t* write_next = nullptr;
    std::uint32_t write_left = 0;
    bool write_pending = false;
    bool write_complete = false;
    bool write_failed = false;

    bool has_wake_fd(int index) const { return is_automatic(index); }
    bool is_signalled(int index) const;
    int lowest_signalled() const;
    void progress_read(bool hung_up, bool after_rest = false);
    void progress_write(bool hung_up);
    void finish_read(bool failed);
    void finish_write(bool failed);
    bool resting() const { return read_pending && Clock::now() < gather.until(); }
    int poll_once(bool wait);
};

bool Port_io::State::is_signalled(int index) const {
    if (index == static_cast<int>(Port_event::read_done))
        return read_complete;
    if (index == static_cast<int>(Port_event::write_done))
        return write_complete;
    return wake[index].signalled.load();
}

int Port_io::State::lowest_signalled() const {
    for (int index = 0; index < port_event_count; ++index) {
        if (is_signalled(index))
            return index;
    }
    return -1;
}

void Port_io::State::finish_read(bool failed) {
    read_pending = false;
    read_failed = failed;
    read_complete = true;
}

void Port_io::State::finish_write(bool failed) {
    write_pending = false;
    write_failed = failed;
    write_complete = true;
}

// Takes what the device has for the read under way, up to its size, in one call: the read completes with
// whatever arrived, one byte or many, so a burst costs one wake-up. End of file on a tty means it hung up.
void Port_io::State::progress_read(bool hung_up, bool after_rest) {
    for (;;) {
        const std::uint32_t asked = read_left;
        const ssize_t got = ::read(fd, read_next, asked);
        if (retry(got))
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            drained = true;
            if (after_rest)
                gather.found_nothing();
            if (hung_up)
                finish_read(true);
            return;
        }
        if (got <= 0) {
            finish_read(true);
            return;
        }
        read_got = static_cast<std::uint32_t>(got);
        drained = read_got < asked;
        gather.took(read_got, asked, after_rest, Clock::now());
        finish_read(false);
        return;
    }
}

void Port_io::State::progress_write(bool hung_up) {
    while (write_left > 0) {
        const ssize_t sent = ::write(fd, write_next, write_left);
        if (retry(sent))
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (hung_up)
                finish_write(true);
            return;
        }
        if (sent <= 0) {
            finish_write(true);
            return;
        }
        write_next += sent;
        write_left -= static_cast<std::uint32_t>(sent);
    }
    finish_write(false);
}

// One poll over the wake eventfds and, while a read or write is under way, the device: waiting until
// something is ready (a read that rests waits only until its rest is over), or only looking.
// Returns the poll result after moving the I/O on.
int Port_io::State::poll_once(bool wait) {
    std::array<pollfd, port_event_count + 1> fds{};
    for (int index = 0; index < port_event_count; ++index)
        fds[index] = {has_wake_fd(index) ? wake[index].fd : no_fd, POLLIN, 0};
    const bool rest = resting();
    short device_events = 0;
    if (read_pending && !rest)
        device_events |= POLLIN;
    if (write_pending)
        device_events |= POLLOUT;
    fds[port_event_count] = {device_events != 0 ? fd : no_fd, device_events, 0};

    timespec limit{};
    if (wait && rest) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(gather.until() - Clock::now());
        limit.tv_nsec = std::max<long>(0, static_cast<long>(left.count()));
    }
    const int ready = ::ppoll(fds.data(), fds.size(), wait && !rest ? nullptr : &limit, nullptr);
    if (ready < 0)
        return ready;
    for (int index = 0; ready > 0 && index < port_event_count; ++index) {
        if ((fds[index].revents & POLLIN) != 0)
            drain(fds[index].fd);
    }
    const short device = fds[port_event_count].revents;
    const bool hung_up = (device & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    // Once the rest is over the read just tries: while bytes keep coming that saves a poll a read.
    const bool rested = rest && !resting();
    if (read_pending && (device & POLLIN || hung_up || rested))
        progress_read(hung_up, rested);
    if (write_pending && (device & POLLOUT || hung_up))
        progress_write(hung_up);
    return ready;
}

Port_io::Port_io() : state_(std::make_unique<State>()) {
    for (int index = 0; index < port_event_count; ++index) {
        if (is_automatic(index))
            state_->wake[index].fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
}

Port_io::~Port_io() {
    close();
    for (auto& event : state_->wake) {
        if (event.fd != no_fd)
            ::close(event.fd);
    }
}

bool Port_io::events_ok() const {
    for (int index = 0; index < port_event_count; ++index) {
        if (state_->has_wake_fd(index) && state_->wake[index].fd == no_fd)
            return false;
    }
    return true;
}

void Port_io::signal(Port_event event) {
    const int index = static_cast<int>(event);
    if (!state_->has_wake_fd(index)) {
        (index == static_cast<int>(Port_event::read_done) ? state_->read_complete : state_->write_complete) =
            true;
        return;
    }
    Wake_event& wake = state_->wake[index];
    if (wake.fd == no_fd)
        return;
    // Sequentially consistent on both sides: either the watcher sees the flag before it sleeps, or we see
    // it sleeping and wake it.
    wake.signalled.store(true);
    if (state_->sleeping.load()) {
        const std::uint64_t one = 1;
        while (retry(::write(wake.fd, &one, sizeof one))) {
        }
    }
}

void Port_io::reset(Port_event event) {
    const int index = static_cast<int>(event);
    if (index == static_cast<int>(Port_event::read_done))
        state_->read_complete = false;
    else if (index == static_cast<int>(Port_event::write_done))
        state_->write_complete = false;
    else
        state_->wake[index].signalled.store(false);
}

int Port_io::wait() {
    State& s = *state_;
    for (;;) {
        // A read or write the device can finish now counts as signalled too, before a higher index is served.
        if ((s.read_pending || s.write_pending) && s.lowest_signalled() >= 0 && s.poll_once(false) < 0 &&
            errno != EINTR)
            return -1;
        s.sleeping.store(true);
        const int index = s.lowest_signalled();
        if (index >= 0) {
            s.sleeping.store(false);
            if (is_automatic(index) && !s.wake[index].signalled.exchange(false))
                continue;
            return index;
        }
        const int ready = s.poll_once(true);
        s.sleeping.store(false);
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

Open_result Port_io::open(const std::string& path, std::uint32_t baud_rate, int parity, int data_bits) {
    close();
    open_error_.clear();
    if (path.empty()) {
        open_error_ = "No device for this port name";
        return open_failed;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        open_error_ = open_reason(errno);
        return open_failed;
    }
    // TIOCEXCL only turns away later opens, and never root's; a program that has the port already (another
    // terminal, a modem manager probing the adapter) would split the controller's bytes with us. Serial
    // programs keep a lock on the device while they use it: one held elsewhere means the port is taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        open_error_ = open_reason(errno);
        ::close(fd);
        return open_failed;
    }
    // Event mask and time-outs have no counterpart here: VMIN 1 / VTIME 0 in the line settings are the
    // "no time-outs" of a read.
    errno = 0;
    if (!set_line(fd, baud_rate, parity, data_bits) || !clear_dtr_rts(fd)) {
        // Settings refused before any system call leave errno at 0.
        open_error_ = errno != 0 ? open_reason(errno) : "Line parameters the port does not support";
        ::close(fd);
        return line_failed;
    }
    state_->fd = fd;
    return opened;
}

bool Port_io::is_open() const {
    return state_->fd != no_fd;
}

void Port_io::close() {
    State& s = *state_;
    if (s.fd != no_fd) {
        // The tty keeps the flag while anyone else holds it open; give the port back as we found it.
        ::ioctl(s.fd, TIOCNXCL);
        ::close(s.fd);
    }
    s.fd = no_fd;
    s.read_pending = s.read_complete = s.read_failed = s.drained = false;
    s.write_pending = s.write_complete = s.write_failed = false;
    s.read_left = s.write_left = s.read_got = 0;
    s.gather.reset();
}

Io_state Port_io::start_read(std::uint8_t* buffer, std::uint32_t size, Deadline deliver_by,
                             Deadline not_before) {
    State& s = *state_;
    if (s.fd == no_fd || s.read_pending)
        return Io_state::failed;
    s.gather.next_read(deliver_by, not_before);
    s.read_next = buffer;
    s.read_left = size;
    s.read_got = 0;
    s.read_complete = s.read_failed = false;
    s.read_pending = true;
    // Like an overlapped read, it may complete at once; read-done is signalled either way when it does. After
    // a read that emptied the device the poll is the first to look: bytes that have come since make it
    // return at once, and none cost no read that finds nothing.
    if (!s.resting() && !s.drained)
        s.progress_read(false);
    if (s.read_complete && s.read_failed)
        return Io_state::failed;
    return s.read_complete ? Io_state::done : Io_state::pending;
}

Io_state Port_io::read_result(std::uint32_t& count) {
    const State& s = *state_;
    if (s.read_pending)
        return Io_state::pending;
    if (!s.read_complete || s.read_failed)
        return Io_state::failed;
    count = s.read_got;
    return Io_state::done;
}

Io_state Port_io::start_write(const std::uint8_t* data, std::uint32_t size) {
    State& s = *state_;
    if (s.fd == no_fd || s.write_pending)
        return Io_state::failed;
    s.write_next = data;
    s.write_left = size;
    s.write_complete = s.write_failed = false;
    s.write_pending = true;
    s.progress_write(false);
    if (s.write_complete && s.write_failed)
        return Io_state::failed;
    return s.write_complete ? Io_state::done : Io_state::pending;
}

Io_state Port_io::write_result() {
    const State& s = *state_;
    if (s.write_pending)
        return Io_state::pending;
    return s.write_complete && !s.write_failed ? Io_state::done : Io_state::failed;
}

std::uint32_t port_read_size(std::uint32_t room) {
    return std::max<std::uint32_t>(room, 1);
}

std::chrono::microseconds port_gather_time() {
    return gather_time;
}

} // namespace ovex
