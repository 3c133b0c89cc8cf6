// Feeds a pseudo-terminal published as COM7 at the 115200-baud byte rate and reports the watcher thread's
// CPU time per second of traffic and the delay from the peer's write to the byte being in the ring; then the
// ceiling with a peer that writes as fast as it can. A bare poll and one-byte read loop, fed the same way,
// shows what reading byte by byte costs on this machine. The line is fed twice: one byte per write, as a
// byte-by-byte sender would, and in 1 ms pieces (12 bytes), as a USB adapter hands over what it has gathered.
//   serial_bench [seconds of paced traffic, default 10] [seconds unthrottled, default 3]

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
        watcher.start_next_read(std::min(self.ring.free_space(), ovex::serial::max_read_take));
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

void write_byte(int fd, std::uint8_t byte) {
    while (::write(fd, &byte, 1) != 1) {
        if (errno != EINTR && errno != EAGAIN)
            fail("write to the peer");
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

// Writes sent.size() bytes at the byte rate from start on, piece bytes at a time, each piece when its last
// byte is due, noting when each byte went.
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
        for (std::size_t index = first; index < end; ++index) {
            sent[index] = went;
            write_byte(fd, static_cast<std::uint8_t>(index));
        }
    }
}

// Percent of one core.
double print_cpu(const char* whose, double cpu_ns, double traffic_s) {
    std::printf("  %s CPU: %.1f ms per second of traffic = %.2f %% of one core (goal < 2 %%)\n", whose,
                cpu_ns / 1e6 / traffic_s, cpu_ns / 1e7 / traffic_s);
    return cpu_ns / 1e7 / traffic_s;
}

void print_delays(const std::vector<std::int64_t>& delays) {
    std::printf(
        "  write -> ring delay: p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us (goal p99 < 1 ms)\n",
        percentile(delays, 0.5) / 1e3, percentile(delays, 0.99) / 1e3, percentile(delays, 0.999) / 1e3,
        percentile(delays, 1.0) / 1e3);
}

double paced(double seconds, std::size_t piece) {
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

    std::vector<std::int64_t> delays;
    const std::size_t got = std::min<std::size_t>(receiver.put_count.load(), total);
    for (std::size_t index = 0; index < got; ++index)
        delays.push_back(receiver.arrived[index] - sent[index]);
    const double traffic_s = static_cast<double>(end - start) / 1e9;

    std::printf(
        "paced, %zu byte(s) a write: %zu bytes at %.0f bytes/s over %.2f s (received %zu, dropped %llu, "
        "breaks in the count %llu)\n",
        piece, total, byte_rate, traffic_s, got, static_cast<unsigned long long>(receiver.dropped.load()),
        static_cast<unsigned long long>(consumer.breaks));
    const double percent = print_cpu("watcher", static_cast<double>(cpu), traffic_s);
    print_delays(delays);
    return percent;
}

// What this machine charges for the bare minimum: a thread that polls the port and reads one byte at a time,
// nothing else, fed the same way. The watcher cannot cost less than this.
double floor_reference(double seconds, std::size_t piece) {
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
        while (got < total) {
            pollfd in{fd, POLLIN, 0};
            ::poll(&in, 1, 1000);
            std::uint8_t byte = 0;
            while (got < total && ::read(fd, &byte, 1) == 1)
                arrived[got++] = now_ns();
        }
        cpu = now_ns(CLOCK_THREAD_CPUTIME_ID) - cpu_before;
    });
    const std::int64_t start = now_ns() + 10'000'000;
    paced_peer(port.peer, start, sent, piece);
    reader.join();
    const double traffic_s = static_cast<double>(now_ns() - start) / 1e9;
    ::close(fd);

    std::vector<std::int64_t> delays(total);
    for (std::size_t index = 0; index < total; ++index)
        delays[index] = arrived[index] - sent[index];
    std::printf("reference, a bare poll and one-byte read loop, %zu byte(s) a write: %zu bytes over %.2f s\n",
                piece, total, traffic_s);
    const double percent = print_cpu("thread", static_cast<double>(cpu), traffic_s);
    print_delays(delays);
    return percent;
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
        "CPU %.0f %% of one core, dropped %llu, breaks in the count %llu\n",
        static_cast<double>(taken) * 1e9 / static_cast<double>(elapsed), static_cast<double>(elapsed) / 1e9,
        static_cast<double>(taken) * 1e9 / static_cast<double>(elapsed) / byte_rate,
        static_cast<double>(cpu) * 100 / static_cast<double>(elapsed),
        static_cast<unsigned long long>(receiver.dropped.load()),
        static_cast<unsigned long long>(consumer.breaks));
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
        const double watcher = paced(paced_seconds, piece);
        const double reference = floor_reference(paced_seconds / 2, piece);
        std::printf("  watcher / one-byte floor: %.2f\n\n", reference > 0 ? watcher / reference : 0.0);
    }
    unthrottled(unthrottled_seconds);
    return 0;
}
