// Writes the whole firmware area (0xA000-0x3FFFF, 864 blocks) to miv-sim through the program's own tick
// loop, the main window's 10 ms timer running in the event loop, and verifies it after. Runs once with the
// simulator unthrottled and once with its line throttled to 115200 baud both ways. For each run one line:
// ticks per block beside the fewest the receiver allows (floor_ticks), the wall time, on the throttled line
// as a ratio to the line-rate limit (every byte of the write frames and their acknowledgements at 10 bits a
// byte) beside the floor's ratio (unthrottled there is no line to compare with), the verify's ticks per
// block, this process's CPU use (the program's and the bench's threads, not the simulator's), and the
// machine's load. Then where the ticks of a block go: the tick its request went out in, when
// the reply's bytes were in the receive ring (watched from a thread of the bench's own, every
// ring_watch_period_ns, without counting as the program's look at the ring), the ticks the receiver found the
// header and took the frame in, and how many blocks took more ticks than their bytes allowed. The bench
// waits in the event loop without spinning, so it leaves the cores to the simulator it measures.
//   transfer_bench
#include "bench/flash/transfer_floor.h"
#include "bench/support/bench_support.h"
#include "support/child_process.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t firmware_start = 0xA000;
constexpr std::uint32_t firmware_length = 0x36000;
constexpr double blocks = firmware_length / 256.0;
// Fine beside the 10 ms tick, and cheap enough not to take a core from the simulator.
constexpr long ring_watch_period_ns = 200'000;

// One request of the transfer and its reply, by tick and time.
struct Exchange {
    unsigned long sent_tick = 0;
    Clock::time_point sent_at;
    std::uint32_t request_bytes = 0;
    unsigned long reply_tick = 0;
    std::uint32_t reply_bytes = 0;
};

struct Tick {
    Clock::time_point start;
    Clock::time_point end;
    std::uint8_t rx_state = 0; // after the tick
};

// Records the transfer's frames as the tick traces them; the tick under way is `ticks` + 1.
class Transfer_trace final : public ovex::Frame_trace {
public:
    explicit Transfer_trace(const unsigned long& ticks) : ticks_(ticks) {}

    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        const int command = frame[4] & 0x7F;
        if (direction == 0 && (command == 5 || command == 7)) {
            exchanges.push_back({ticks_ + 1, Clock::now(), length, 0, 0});
            if (command == 7)
                write_line_bytes += length;
        } else if (direction == 1 && (command == 6 || command == 8)) {
            if (command == 8)
                write_line_bytes += length;
            // The reply is traced after the next request it let out in the same tick.
            for (auto e = exchanges.rbegin(); e != exchanges.rend(); ++e) {
                if (e->sent_tick <= ticks_) {
                    if (e->reply_tick == 0)
                        *e = {e->sent_tick, e->sent_at, e->request_bytes, ticks_ + 1, length};
                    break;
                }
            }
        }
    }
    void log_text(std::string_view) override {}

    std::vector<Exchange> exchanges;
    unsigned long long write_line_bytes = 0;

private:
    const unsigned long& ticks_;
};

class Printing_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string& text) override {
        std::printf("  box: %s\n", text.c_str());
        // Texts are kept because run_once treats one shown box as a failed run.
        shown.push_back(text);
    }
    std::vector<std::string> shown;
};

// The start of every tick: the timer's own event, before the tick's handler runs.
class Tick_starts final : public QObject {
public:
    explicit Tick_starts(std::vector<Tick>& ticks) : ticks_(ticks) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ticks_.push_back({Clock::now(), {}, 0});
        return false;
    }

private:
    std::vector<Tick>& ticks_;
};

// Watches the receive ring's count from a thread of its own (the count is atomic) and keeps every change
// with its time, so the bench can tell when a reply was in the ring between two ticks.
class Ring_watch {
public:
    explicit Ring_watch(const ovex::serial& port) : port_(port) {
        samples_.reserve(4'000'000);
        thread_ = std::thread([this] { run(); });
    }
    ~Ring_watch() { stop(); }
    void stop() {
        running_.store(false);
        if (thread_.joinable())
            thread_.join();
    }
    // The first time after `from` at which the ring held at least `bytes` again, once it had held fewer than
    // `fewer` (the last reply dropped); never seen: the far future.
    Clock::time_point refilled(std::uint32_t fewer, std::uint32_t bytes, Clock::time_point from) const {
        auto at = std::lower_bound(samples_.begin(), samples_.end(), from,
                                   [](const Sample& s, Clock::time_point t) { return s.at < t; });
        while (at != samples_.end() && at->count >= fewer)
            ++at;
        for (; at != samples_.end(); ++at) {
            if (at->count >= bytes)
                return at->at;
        }
        return Clock::time_point::max();
    }

private:
    struct Sample {
        Clock::time_point at;
        std::uint32_t count;
    };
    void run() {
        ::prctl(PR_SET_TIMERSLACK, 1UL);
        std::uint32_t last = ~0u;
        while (running_.load()) {
            const std::uint32_t count = port_.rx_count_for_onlooker();
            if (count != last && samples_.size() < samples_.capacity()) {
                samples_.push_back({Clock::now(), count});
                last = count;
            }
            const timespec pause{0, ring_watch_period_ns};
            ::nanosleep(&pause, nullptr);
        }
    }

    const ovex::serial& port_;
    std::vector<Sample> samples_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// User and system time of all this process's threads: the program's and the bench's, not the simulator's.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until done holds or the limit passes. The loop sleeps until its next event (the
// service tick's timer keeps them coming); Qt's timed processEvents would not wait at all.
bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Before there is an event loop: looks again every few milliseconds.
bool poll_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Where the ticks of a pass's blocks went.
struct Block_ticks {
    std::size_t blocks = 0;
    std::map<unsigned long, std::size_t> taken; // ticks from request to reply: blocks
    std::vector<double> header_in_ms;           // reply's first 23 bytes in the ring, after the request
    std::vector<double> whole_in_ms;            // the whole reply in the ring
    std::vector<double> header_found;           // ticks after the request
    std::vector<double> ready;                  // ticks after the request
    std::size_t beyond_bytes = 0;               // blocks taking more ticks than their bytes allowed
    std::size_t unknown = 0;                    // blocks whose reply the watch did not see
};

Block_ticks where_ticks_go(const std::vector<Exchange>& exchanges, const std::vector<Tick>& ticks,
                           const Ring_watch& watch) {
    Block_ticks result;
    const auto first_tick_from = [&](unsigned long after, Clock::time_point t) -> unsigned long {
        for (unsigned long k = after + 1; k <= ticks.size(); ++k) {
            if (ticks[k - 1].start >= t)
                return k;
        }
        return 0;
    };
    for (const Exchange& e : exchanges) {
        if (e.reply_tick == 0 || e.sent_tick == 0 || e.reply_tick > ticks.size())
            continue;
        ++result.blocks;
        ++result.taken[e.reply_tick - e.sent_tick];
        result.ready.push_back(static_cast<double>(e.reply_tick - e.sent_tick));
        for (unsigned long k = e.sent_tick + 1; k <= e.reply_tick; ++k) {
            if (ticks[k - 1].rx_state != 0) {
                result.header_found.push_back(static_cast<double>(k - e.sent_tick));
                break;
            }
        }
        // The ring holds the last reply until just after the request has gone.
        const Clock::time_point header =
            watch.refilled(ovex::frame::min_length, ovex::frame::min_length, e.sent_at);
        const Clock::time_point whole = watch.refilled(ovex::frame::min_length, e.reply_bytes, e.sent_at);
        if (header == Clock::time_point::max() || whole == Clock::time_point::max()) {
            ++result.unknown;
            continue;
        }
        const auto ms = [&](Clock::time_point t) {
            return std::chrono::duration<double, std::milli>(t - e.sent_at).count();
        };
        result.header_in_ms.push_back(ms(header));
        result.whole_in_ms.push_back(ms(whole));
        const unsigned long header_tick = first_tick_from(e.sent_tick, header);
        const unsigned long whole_tick = first_tick_from(e.sent_tick, whole);
        if (header_tick != 0 && whole_tick != 0 && e.reply_tick > std::max(header_tick + 1, whole_tick))
            ++result.beyond_bytes;
    }
    return result;
}

struct Pass {
    bool ok = false;
    unsigned long ticks = 0;
    double seconds = 0;
    Block_ticks blocks;
};

struct Run {
    bool connected = false;
    Pass write;
    Pass verify;
    double process_cpu_percent = 0; // this process over both passes: the program and the bench, not miv-sim
    unsigned long long write_line_bytes = 0;
    unsigned long write_frames = 0;
};

Run run_once(const ovex::bench::Bench_folder& folder, bool throttle, int argc, char** argv) {
    Run run;
    std::filesystem::remove(folder.ports() / "COM7");
    std::vector<std::string> args{MIV_SIM_PROGRAM, "--ports-dir", folder.ports().string(), "--port",
                                  "COM7",          "--quiet",     "--text-every",          "0"};
    if (throttle)
        args.emplace_back("--throttle");
    ovex::test::Child_process simulator(args);
    if (!simulator.started() || !poll_until([&] { return std::filesystem::exists(folder.ports() / "COM7"); },
                                            std::chrono::seconds(10)))
        return run;

    ovex::Global_objects globals(folder.settings().string());
    QApplication application(argc, argv);
    ovex::Program_windows windows(globals);
    ovex::TSDIAppForm& form = windows.SDIAppForm;
    unsigned long ticks = 0;
    std::vector<Tick> tick_log;
    tick_log.reserve(200'000);
    Transfer_trace trace(ticks);
    Printing_box box;
    globals.trace.bind(&trace);
    globals.box.bind(&box);
    windows.show();
    Tick_starts starts(tick_log);
    form.Timer1.installEventFilter(&starts);
    QObject::connect(&form.Timer1, &QTimer::timeout, [&] {
        ++ticks;
        if (tick_log.size() < ticks)
            tick_log.resize(ticks);
        tick_log[ticks - 1].end = Clock::now();
        tick_log[ticks - 1].rx_state = globals.link.rx_state;
    });
    if (!run_until([&] { return form.stav_portu->text().contains(QStringLiteral("open  MIV-SIM")); },
                   std::chrono::seconds(10)))
        return run;
    run.connected = true;

    globals.service.clear();
    std::uint32_t state = 12345;
    for (std::uint32_t address = firmware_start; address < firmware_start + firmware_length; ++address) {
        state = state * 1664525u + 1013904223u;
        *globals.flash.at(address) = static_cast<std::uint8_t>(state >> 24);
    }
    const ovex::T_segment window(firmware_start, firmware_length);
    const auto pass = [&](const std::function<void()>& start) {
        Pass result;
        trace.exchanges.clear();
        Ring_watch watch(globals.port);
        const unsigned long ticks_before = ticks;
        const Clock::time_point started = Clock::now();
        start();
        result.ok = run_until([&] { return !globals.service.busy(); }, std::chrono::seconds(300)) &&
                    box.shown.empty();
        result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        result.ticks = ticks - ticks_before;
        watch.stop();
        result.blocks = where_ticks_go(trace.exchanges, tick_log, watch);
        return result;
    };
    const double cpu_before = process_cpu_seconds();
    const Clock::time_point wall_before = Clock::now();
    run.write = pass([&] { globals.service.mcu_write(window); });
    run.write_line_bytes = trace.write_line_bytes;
    run.write_frames = static_cast<unsigned long>(trace.exchanges.size());
    run.verify = pass([&] { globals.service.mcu_verify(window); });
    run.process_cpu_percent = 100 * (process_cpu_seconds() - cpu_before) /
                              std::chrono::duration<double>(Clock::now() - wall_before).count();
    form.Timer1.removeEventFilter(&starts);
    globals.trace.bind(&windows.log_win.frame_trace());
    globals.box.bind(&windows.box);
    simulator.stop(SIGTERM);
    return run;
}

double median(const std::vector<double>& samples) {
    return samples.empty() ? 0.0 : ovex::bench::spread_of(samples).median;
}

void print_where(const char* pass, const Block_ticks& b) {
    std::printf(
        "  %s blocks, median: request at tick N; reply in the ring: 23 bytes +%.1f ms, whole +%.1f ms; "
        "header found at N+%.0f, frame taken (and the next request sent) at N+%.0f\n",
        pass, median(b.header_in_ms), median(b.whole_in_ms), median(b.header_found), median(b.ready));
    std::printf("  %s blocks by ticks taken:", pass);
    for (const auto& [ticks, count] : b.taken)
        std::printf(" %lu: %zu", ticks, count);
    std::printf("; more ticks than their bytes allowed: %zu of %zu%s\n", b.beyond_bytes, b.blocks,
                b.unknown > 0 ? " (some replies not seen by the watch)" : "");
}

bool print(const char* name, bool throttled, const Run& run) {
    using namespace ovex::bench;
    if (!run.connected) {
        std::printf("%-12s FAILED: no link to miv-sim  %s\n", name, load_text().c_str());
        return false;
    }
    const unsigned write_floor = floor_ticks(write_request_bytes, write_reply_bytes, throttled);
    const unsigned verify_floor =
        floor_ticks(ovex::frame::overhead + ovex::T_kom_data::header_size, write_request_bytes, throttled);
    const double limit = line_seconds(static_cast<double>(run.write_line_bytes));
    const double floor_seconds = write_floor * tick_ms / 1000.0 * blocks;
    const bool ok = run.write.ok && run.verify.ok && run.write_frames == static_cast<unsigned long>(blocks);
    char time[160];
    if (throttled)
        std::snprintf(time, sizeof time, "%.2f s = %.2f x the line-rate limit %.2f s (floor %.2f x)",
                      run.write.seconds, run.write.seconds / limit, limit, floor_seconds / limit);
    else
        std::snprintf(time, sizeof time, "%.2f s (%.0f blocks/s; floor %.2f s)", run.write.seconds,
                      blocks / run.write.seconds, floor_seconds);
    std::printf("%-12s write %.2f ticks/block (floor %u), %s; verify %.2f ticks/block (floor %u), %.2f s; "
                "this process %.0f %% of a core; %s  %s\n",
                name, static_cast<double>(run.write.ticks) / blocks, write_floor, time,
                static_cast<double>(run.verify.ticks) / blocks, verify_floor, run.verify.seconds,
                run.process_cpu_percent, ok ? "ok" : "FAILED", load_text().c_str());
    print_where("write", run.write.blocks);
    print_where("verify", run.verify.blocks);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const ovex::bench::Bench_folder folder("ovex-transfer-bench", "[com]\ncom=COM7\n");

    std::printf("Firmware area 0x%X-0x%X written through the 10 ms service tick, then verified\n",
                firmware_start, firmware_start + firmware_length - 1);
    const Run free_run = run_once(folder, false, argc, argv);
    const bool free_ok = print("unthrottled", false, free_run);
    const Run line_run = run_once(folder, true, argc, argv);
    const bool line_ok = print("throttled", true, line_run);
    return free_ok && line_ok ? 0 : 1;
}
