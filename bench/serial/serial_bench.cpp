// Feeds a pseudo-terminal published as COM7 at the 115200-baud byte rate and measures the watcher thread:
// its CPU time per second of traffic and the delay from the peer's write to the byte being in the ring.
// The line is fed twice: one byte per write, as a byte-by-byte sender would, and in 1 ms pieces (12 bytes),
// as a USB adapter hands over what it has gathered. Beside each figure, fed the same way: the floor, a bare
// loop that polls the port and reads what has come as the watcher does (bytes that come one at a time are
// left to gather for the watcher's gather time after each read; pieces are read as they come, with no rest,
// as the watcher reads them), and a bare loop reading one byte at a time, which is what reading byte by byte
// costs on this machine. Then the ceiling with a peer that writes as fast as it can and a main thread that
// empties the ring as fast as it can: the ring fills at times and drops what does not fit, by design (it
// never wraps over unread bytes), so that line counts the bytes dropped rather than calling them lost. One
// line each, with the machine's load.
//   serial_bench [seconds of paced traffic, default 10] [seconds unthrottled, default 3]

#include "bench/support/bench_figures.h"
#include "serial/Port_io.h"
#include "serial/Rx_ring.h"
#include "serial/Tserial_event.h"
#include "serial/serial.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <string>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ovex::Notification;
using ovex::Tserial_event;

constexpr double byte_rate = 11520.0; // 115200 baud, 10 bits a byte
constexpr double goal_cpu_percent = 2;
constexpr double goal_p99_ms = 3;

std::int64_t now_ns(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// The owner's side, as the serial port object does it, with the time each byte went into the ring.
struct Receiver {
    ovex::Rx_ring ring;
    std::atomic<bool> clock_known{false};
    clockid_t watcher_clock{};
    std::vector<std::int64_t> arrived;
    std::atomic<std::uint64_t> put_count{0};
    std::atomic<std::uint64_t> dropped{0};

    static void notify(void* context, Tserial_event& watcher, Notification kind) {
        auto& self = *static_cast<Receiver*>(context);
        if (kind == Notification::started) {
            if (::pthread_getcpuclockid(::pthread_self(), &self.watcher_clock) == 0)
                self.clock_known.store(true);
            return;
        }
        if (kind != Notification::data_received)
            return;
        const std::int64_t at = self.arrived.empty() ? 0 : now_ns();
        for (std::uint32_t index = 0; index < watcher.read_count; ++index) {
            if (!self.ring.put(watcher.read_buffer[index])) {
                self.dropped.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const std::uint64_t n = self.put_count.load(std::memory_order_relaxed);
            if (n < self.arrived.size())
                self.arrived[n] = at;
            self.put_count.store(n + 1, std::memory_order_relaxed);
        }
        // As the serial port object sizes the next read.
        watcher.start_next_read(std::min(self.ring.free_space(), ovex::serial::max_read_take),
                                self.ring.next_look(ovex::Rx_ring::Clock::now(), ovex::serial::look_lead));
    }

    std::int64_t watcher_cpu_ns() const { return now_ns(watcher_clock); }
};

// Takes what is in the ring and counts the places where it does not continue the count 0, 1, 2 ... mod 256.
struct Consumer {
    std::uint64_t taken = 0;
    std::uint64_t breaks = 0;
    std::uint8_t expected = 0;

    void drain(ovex::Rx_ring& ring) {
        const std::uint32_t ready = ring.count();
        for (std::uint32_t offset = 0; offset < ready; ++offset) {
            const std::uint8_t byte = ring.peek(offset);
            breaks += byte != expected ? 1 : 0;
            expected = static_cast<std::uint8_t>(byte + 1);
        }
        ring.discard(ready);
        taken += ready;
    }
};

struct Port {
    int peer = -1;
    int port_side = -1;
    std::string slave_path;
    std::string folder;

    Port() {
        if (::openpty(&peer, &port_side, nullptr, nullptr, nullptr) != 0)
            fail("openpty");
        termios line{};
        ::tcgetattr(peer, &line);
        ::cfmakeraw(&line);
        ::tcsetattr(peer, TCSANOW, &line);
        char name[128] = {};
        ::ptsname_r(peer, name, sizeof name);
        slave_path = name;
        char pattern[] = "/tmp/ovex-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            fail("mkdtemp");
        folder = pattern;
        if (::symlink(name, (folder + "/COM7").c_str()) != 0)
            fail("symlink");
        ::setenv("OVEX_PORTS_DIR", folder.c_str(), 1);
    }

    ~Port() {
        ::unlink((folder + "/COM7").c_str());
        ::rmdir(folder.c_str());
        ::close(peer);
        ::close(port_side);
    }
};

// A piece in one write, as an adapter hands over what it has gathered in one go.
void write_all(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t sent = ::write(fd, bytes, count);
        if (sent < 0 && errno != EINTR && errno != EAGAIN)
            fail("write to the peer");
        if (sent > 0) {
            bytes += sent;
            count -= static_cast<std::size_t>(sent);
        }
    }
}

double percentile(std::vector<std::int64_t> values, double fraction) {
    if (values.empty())
        return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return static_cast<double>(values[at]);
}

void wait_for_clock(const Receiver& receiver) {
    while (!receiver.clock_known.load())
        std::this_thread::yield();
}

// Writes sent.size() bytes at the byte rate from start on, piece bytes a write (at most 64), each piece
// when its last byte is due, noting when each byte went.
void paced_peer(int fd, std::int64_t start, std::vector<std::int64_t>& sent, std::size_t piece) {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    for (std::size_t first = 0; first < sent.size(); first += piece) {
        const std::size_t end = std::min(first + piece, sent.size());
        const std::int64_t due =
            start + static_cast<std::int64_t>(static_cast<double>(end - 1) * 1e9 / byte_rate);
        const timespec at{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        const std::int64_t went = now_ns();
        std::uint8_t bytes[64];
        for (std::size_t index = first; index < end; ++index) {
            sent[index] = went;
            bytes[index - first] = static_cast<std::uint8_t>(index);
        }
        write_all(fd, bytes, end - first);
    }
}

// What one paced run measured.
struct Paced {
    std::size_t bytes = 0;
    std::size_t received = 0;
    unsigned long long dropped = 0;
    unsigned long long breaks = 0;
    double cpu_percent = 0; // of one core
    std::vector<std::int64_t> delays;
};

double cpu_percent(std::int64_t cpu_ns, std::int64_t wall_ns) {
    return wall_ns > 0 ? 100.0 * static_cast<double>(cpu_ns) / static_cast<double>(wall_ns) : 0.0;
}

Paced paced(double seconds, std::size_t piece) {
    Port port;
    Receiver receiver;
    const auto total = static_cast<std::size_t>(seconds * byte_rate);
    receiver.arrived.assign(total, 0);
    std::vector<std::int64_t> sent(total, 0);
    Tserial_event watcher(&Receiver::notify, &receiver);
    if (watcher.open_device("COM7", 115200, 0, 8) != 0)
        fail("open_device");
    wait_for_clock(receiver);

    const std::int64_t cpu_before = receiver.watcher_cpu_ns();
    const std::int64_t start = now_ns() + 10'000'000;
    std::thread peer([&] { paced_peer(port.peer, start, sent, piece); });

    // The main thread takes bytes every 10 ms, as the service tick does.
    Consumer consumer;
    const auto handled = [&] { return receiver.put_count.load() + receiver.dropped.load(); };
    while (handled() < total && now_ns() < start + static_cast<std::int64_t>((seconds + 5) * 1e9)) {
        const timespec tick{0, 10'000'000};
        ::nanosleep(&tick, nullptr);
        consumer.drain(receiver.ring);
    }
    consumer.drain(receiver.ring);
    peer.join();
    const std::int64_t end = now_ns();
    const std::int64_t cpu = receiver.watcher_cpu_ns() - cpu_before;
    watcher.stop();

    Paced result;
    result.bytes = total;
    result.received = std::min<std::size_t>(receiver.put_count.load(), total);
    result.dropped = receiver.dropped.load();
    result.breaks = consumer.breaks;
    result.cpu_percent = cpu_percent(cpu, end - start);
    for (std::size_t index = 0; index < result.received; ++index)
        result.delays.push_back(receiver.arrived[index] - sent[index]);
    return result;
}

// The bare minimum, fed the same way: a thread that polls the port and reads, nothing else. Reading one
// byte a call is what byte-by-byte reads cost here; reading all that has come and then leaving the port
// alone for `pause` is what the watcher cannot go below.
Paced bare_loop(double seconds, std::size_t piece, bool one_byte, std::chrono::microseconds pause) {
    Port port;
    const auto total = static_cast<std::size_t>(seconds * byte_rate);
    std::vector<std::int64_t> sent(total, 0);
    std::vector<std::int64_t> arrived(total, 0);
    const int fd = ::open(port.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail("open the port side");
    // The thread's own CPU clock, read by the thread: it is gone once the thread has ended.
    std::int64_t cpu = 0;
    std::thread reader([&] {
        const std::int64_t cpu_before = now_ns(CLOCK_THREAD_CPUTIME_ID);
        std::size_t got = 0;
        std::uint8_t buffer[512];
        while (got < total) {
            if (one_byte) {
                pollfd in{fd, POLLIN, 0};
                ::poll(&in, 1, 1000);
                std::uint8_t byte = 0;
                while (got < total && ::read(fd, &byte, 1) == 1)
                    arrived[got++] = now_ns();
                continue;
            }
            // While bytes keep coming: one read and one pause each time round.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                pollfd in{fd, POLLIN, 0};
                ::poll(&in, 1, 1000);
                continue;
            }
            const std::int64_t at = now_ns();
            for (ssize_t k = 0; k < n && got < total; ++k)
                arrived[got++] = at;
            if (pause.count() > 0) {
                const timespec rest{0, static_cast<long>(pause.count()) * 1000};
                ::nanosleep(&rest, nullptr);
            }
        }
        cpu = now_ns(CLOCK_THREAD_CPUTIME_ID) - cpu_before;
    });
    const std::int64_t start = now_ns() + 10'000'000;
    paced_peer(port.peer, start, sent, piece);
    reader.join();
    const std::int64_t end = now_ns();
    ::close(fd);

    Paced result;
    result.bytes = total;
    result.received = total;
    result.cpu_percent = cpu_percent(cpu, end - start);
    for (std::size_t index = 0; index < total; ++index)
        result.delays.push_back(arrived[index] - sent[index]);
    return result;
}

// The watcher rests after a read only on a line that hands its bytes over one or two at a time; pieces are
// read as soon as they are there.
std::chrono::microseconds floor_rest(std::size_t piece) {
    return piece < 3 ? ovex::port_gather_time() : std::chrono::microseconds(0);
}

void print_paced(std::size_t piece, const Paced& watcher, const Paced& floor, const Paced& byte_by_byte) {
    using ovex::bench::verdict;
    const double p99_ms = percentile(watcher.delays, 0.99) / 1e6;
    const bool whole = watcher.received == watcher.bytes && watcher.dropped == 0 && watcher.breaks == 0;
    const std::chrono::microseconds rest = floor_rest(piece);
    char floor_kind[64];
    if (rest.count() > 0)
        std::snprintf(floor_kind, sizeof floor_kind, "a bare loop gathering %.1f ms",
                      static_cast<double>(rest.count()) / 1000.0);
    else
        std::snprintf(floor_kind, sizeof floor_kind, "a bare loop reading each piece as it comes");
    std::printf(
        "paced, %2zu byte(s) a write: watcher %.2f %% of a core (goal < %.0f %%: %s), floor %.2f %% (%s), "
        "byte by byte %.2f %%; write -> ring p50 %.2f ms, p99 %.2f ms, max "
        "%.2f ms (goal p99 < %.0f ms: %s; floor p99 %.2f ms); %zu bytes, %llu lost, %llu out of order "
        "(%s)  %s\n",
        piece, watcher.cpu_percent, goal_cpu_percent, verdict(watcher.cpu_percent < goal_cpu_percent),
        floor.cpu_percent, floor_kind, byte_by_byte.cpu_percent, percentile(watcher.delays, 0.5) / 1e6,
        p99_ms, percentile(watcher.delays, 1.0) / 1e6, goal_p99_ms, verdict(p99_ms < goal_p99_ms),
        percentile(floor.delays, 0.99) / 1e6, watcher.bytes,
        static_cast<unsigned long long>(watcher.bytes - watcher.received + watcher.dropped), watcher.breaks,
        verdict(whole), ovex::bench::load_text().c_str());
}

void unthrottled(double seconds) {
    Port port;
    Receiver receiver;
    Tserial_event watcher(&Receiver::notify, &receiver);
    if (watcher.open_device("COM7", 115200, 0, 8) != 0)
        fail("open_device");
    wait_for_clock(receiver);
    ::fcntl(port.peer, F_SETFL, ::fcntl(port.peer, F_GETFL) | O_NONBLOCK);

    std::atomic<bool> done{false};
    std::thread peer([&] {
        std::uint8_t chunk[4096];
        std::uint64_t next = 0;
        std::size_t pending = 0;
        std::size_t offset = 0;
        while (!done.load()) {
            if (pending == 0) {
                for (auto& byte : chunk)
                    byte = static_cast<std::uint8_t>(next++);
                pending = sizeof chunk;
                offset = 0;
            }
            const ssize_t sent = ::write(port.peer, chunk + offset, pending);
            if (sent > 0) {
                pending -= static_cast<std::size_t>(sent);
                offset += static_cast<std::size_t>(sent);
                continue;
            }
            pollfd out{port.peer, POLLOUT, 0};
            ::poll(&out, 1, 10);
        }
    });

    Consumer consumer;
    const std::int64_t cpu_before = receiver.watcher_cpu_ns();
    const std::int64_t start = now_ns();
    const auto end = start + static_cast<std::int64_t>(seconds * 1e9);
    while (now_ns() < end)
        consumer.drain(receiver.ring);
    const std::int64_t elapsed = now_ns() - start;
    const std::int64_t cpu = receiver.watcher_cpu_ns() - cpu_before;
    const std::uint64_t taken = consumer.taken;
    done.store(true);
    peer.join();
    watcher.stop();

    std::printf(
        "unthrottled: %.0f bytes/s through the ring over %.2f s (%.1f x the 115200-baud rate), watcher "
        "%.0f %% of a core; the ring was full at times and dropped %llu bytes, by design (it never wraps "
        "over unread bytes), so the count skips %llu times  %s\n",
        static_cast<double>(taken) * 1e9 / static_cast<double>(elapsed), static_cast<double>(elapsed) / 1e9,
        static_cast<double>(taken) * 1e9 / static_cast<double>(elapsed) / byte_rate,
        cpu_percent(cpu, elapsed), static_cast<unsigned long long>(receiver.dropped.load()),
        static_cast<unsigned long long>(consumer.breaks), ovex::bench::load_text().c_str());
}

} // namespace

int main(int argc, char** argv) {
    const double paced_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double unthrottled_seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    if (argc > 3 || paced_seconds <= 0 || unthrottled_seconds <= 0) {
        std::fprintf(stderr, "usage: serial_bench [seconds of paced traffic, default 10] "
                             "[seconds unthrottled, default 3]\n");
        return 2;
    }
    // 1 ms of the line a write, as a USB adapter with a 1 ms latency timer delivers it.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{12}}) {
        const Paced watcher = paced(paced_seconds, piece);
        const Paced floor = bare_loop(paced_seconds / 2, piece, false, floor_rest(piece));
        const Paced byte_by_byte = bare_loop(paced_seconds / 2, piece, true, std::chrono::microseconds(0));
        print_paced(piece, watcher, floor, byte_by_byte);
    }
    unthrottled(unthrottled_seconds);
    return 0;
}
