// The terminal's main window polling the simulated controller for a long time with the frame trace on: the
// terminal window bound, Hex and Headers checked, Receive-only unchecked (both directions traced), and the
// controller sending its own text every 5 s of its clock. Ticks are driven as fast as the replies come: a
// tick that sent a frame waits until the controller has answered and the answer is in the receive ring;
// other ticks follow at once. The controller's clock moves 10 ms a tick, so the program sees the rhythm it
// would see in real time.
//
// Every `step` received frames it prints a line: over those frames' ticks, the median of all ticks, the
// 99th percentile of the ticks that took a frame (the others only look at the ring) and the slowest tick,
// in wall time and in the main thread's CPU time; the process's resident memory (VmRSS, VmHWM); its CPU
// use over the step, all threads, the simulated controller and the waiting for it included (so far above
// what the program uses at the real 10 ms rhythm; bench/cpu_use.sh measures that), also per received
// frame; and the lines the frame pane holds. The event loop that runs between ticks (painting, and the
// trace panes' removal of their oldest lines, which follows the tick that went past the limit) is timed
// apart: the slowest pass of each step. Ends with the goals: the slowest tick of the whole run (wall time)
// under 5 ms, and VmHWM under 300 MB at the end, and the slowest event-loop pass beside them.
//   long_run_bench [frames [step]]   (default 200000 and 20000)
// With OVEX_BENCH_LOG_FILE=1 the terminal window's "Log to file" is on as well, and the end says how much
// the log file took.
#include "bench/support/bench_support.h"
#include "tools/miv_sim/Sim_engine.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto wait_limit = std::chrono::seconds(10);
constexpr double goal_slowest_ms = 5;
constexpr double goal_memory_mb = 300;

// Frames traced in each direction.
struct Frame_count {
    std::size_t sent = 0;
    std::size_t received = 0;
};

struct Memory {
    double rss_mb = 0;
    double hwm_mb = 0;
};

Memory memory_now() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    double kib = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kib)
            memory.rss_mb = kib / 1024;
        else if (key == "VmHWM:" && status >> kib)
            memory.hwm_mb = kib / 1024;
    }
    return memory;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The controller's side of the line: the engine behind the pseudo-terminal, served byte-exactly so that the
// bench knows when the terminal holds the whole answer.
class Controller {
public:
    Controller(ovex::sim::Sim_engine& engine, ovex::sim::Sim_pty& pty, ovex::serial& port)
        : engine_(engine), pty_(pty), port_(port) {}

    // Takes what the terminal sent until the engine has parsed `frames` frames in all.
    bool take_sent(std::size_t frames) {
        const Clock::time_point deadline = Clock::now() + wait_limit;
        std::uint8_t bytes[512];
        while (engine_.stats().frames_received < frames) {
            pollfd line{pty_.fd(), POLLIN, 0};
            ::poll(&line, 1, 1);
            const ssize_t got = ::read(pty_.fd(), bytes, sizeof bytes);
            if (got > 0)
                engine_.receive({bytes, static_cast<std::size_t>(got)});
            else if (got < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (Clock::now() > deadline)
                return false;
        }
        return true;
    }

    // Puts the engine's output on the line and waits until the terminal's receive ring holds it.
    bool give_output() {
        // The controller's own log lines are not wanted here; left in the engine they would pile up in this
        // process and count as the terminal's memory.
        engine_.take_log();
        const std::vector<std::uint8_t> out = engine_.take_output();
        if (out.empty())
            return true;
        const std::uint32_t expected = port_.rx_count() + static_cast<std::uint32_t>(out.size());
        const Clock::time_point deadline = Clock::now() + wait_limit;
        std::size_t written = 0;
        while (written < out.size()) {
            const ssize_t put = ::write(pty_.fd(), out.data() + written, out.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (Clock::now() > deadline)
                return false;
        }
        while (port_.rx_count() < std::min<std::uint32_t>(expected, 1023)) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    ovex::sim::Sim_engine& engine_;
    ovex::sim::Sim_pty& pty_;
    ovex::serial& port_;
};

// The frame a tick sent is on the line once the watcher has finished writing it.
bool eventually_done(const ovex::Tserial_event& watcher) {
    const Clock::time_point deadline = Clock::now() + wait_limit;
    while (watcher.write_busy.load() != 0 && watcher.running.load() != 0) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The main thread's own CPU time: on a shared machine a tick's wall time also counts the time the thread
// waited for a core.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Step_figures {
    std::vector<double> tick_ms;
    std::vector<double> tick_cpu_ms;
    std::vector<double> frame_tick_ms; // the ticks that took a frame
    std::vector<double> frame_tick_cpu_ms;
    double slowest_pass_ms = 0; // the event loop between ticks
    Clock::time_point wall_start = Clock::now();
    double cpu_start = cpu_seconds();
};

void print_header() {
    std::printf("%7s %8s %7s %9s %8s %8s %9s %8s %8s %7s %7s %6s %7s %9s\n", "frames", "ticks", "p50 ms",
                "p99frm ms", "max ms", "p50 cpu", "p99frm cpu", "max cpu", "pass ms", "RSS MB", "HWM MB",
                "CPU %", "ms/frm", "log lines");
}

struct Report {
    double frame_p99_ms = 0;
    double frame_p99_cpu_ms = 0;
    double max_ms = 0;
    double max_cpu_ms = 0;
    double hwm_mb = 0;
};

Report print_step(std::size_t frames, std::size_t step_frames, std::size_t ticks, Step_figures& step,
                  const ovex::Tlog_win& log_win) {
    using ovex::bench::spread_of;
    const ovex::bench::Spread tick = spread_of(step.tick_ms);
    const ovex::bench::Spread tick_cpu = spread_of(step.tick_cpu_ms);
    const ovex::bench::Spread frame_tick = spread_of(step.frame_tick_ms);
    const ovex::bench::Spread frame_tick_cpu = spread_of(step.frame_tick_cpu_ms);
    const Memory memory = memory_now();
    const double wall = std::chrono::duration<double>(Clock::now() - step.wall_start).count();
    const double cpu = cpu_seconds() - step.cpu_start;
    const Report report{frame_tick.p99, frame_tick_cpu.p99, tick.max, tick_cpu.max, memory.hwm_mb};
    std::printf("%7zu %8zu %7.3f %9.3f %8.3f %8.3f %9.3f %8.3f %8.3f %7.1f %7.1f %6.1f %7.2f %9d\n", frames,
                ticks, tick.median, frame_tick.p99, tick.max, tick_cpu.median, frame_tick_cpu.p99,
                tick_cpu.max, step.slowest_pass_ms, memory.rss_mb, memory.hwm_mb, 100 * cpu / wall,
                1000 * cpu / static_cast<double>(step_frames), log_win.log->blockCount());
    std::fflush(stdout);
    step = Step_figures{};
    return report;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t frames = ovex::bench::count_argument(argc, argv, 1, 200000);
    const std::size_t step_frames = std::min(frames, ovex::bench::count_argument(argc, argv, 2, 20000));
    const char* log_setting = std::getenv("OVEX_BENCH_LOG_FILE");
    const bool log_to_file = log_setting != nullptr && std::string(log_setting) == "1";
    const ovex::bench::Bench_folder folder(
        "ovex-long-run",
        std::string("[com]\ncom=COM7\n[log_win]\npsat_hex=1\npsat_hlavicky=1\njen_prijem=0\n") +
            (log_to_file ? "log_file=1\n" : ""));

    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(5);
    ovex::sim::Sim_engine engine(config);
    ovex::sim::Sim_pty pty;
    if (!ovex::bench::publish_com7(pty, folder, "long_run_bench"))
        return 1;

    Frame_count traced;
    ovex::bench::Hand_ticked_program program(folder, argc, argv,
                                             [&](const std::uint8_t*, std::uint8_t direction) {
                                                 ++(direction == 0 ? traced.sent : traced.received);
                                             });
    ovex::Global_objects& globals = program.globals;
    ovex::Program_windows& windows = program.windows;
    ovex::TSDIAppForm& form = program.form;
    Controller controller(engine, pty, globals.port);
    ovex::Tserial_event& watcher = globals.port.watcher();

    std::printf("Main window polling miv-sim's engine over a pseudo-terminal, terminal window traced "
                "(Hex, Headers, both directions), log file %s, %zu received frames, a line every %zu\n",
                log_to_file ? "on" : "off", frames, step_frames);
    print_header();
    Step_figures step;
    Report first;
    Report last;
    double slowest_ms = 0;
    double slowest_cpu_ms = 0;
    double slowest_pass_ms = 0;
    std::size_t ticks = 0;
    std::size_t next_report = step_frames;
    bool line_ok = true;
    while (traced.received < frames && line_ok) {
        const std::size_t received_before = traced.received;
        const Clock::time_point start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        form.Timer1Timer();
        const double tick_cpu_ms = thread_cpu_ms() - cpu_start;
        const double tick_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        step.tick_cpu_ms.push_back(tick_cpu_ms);
        step.tick_ms.push_back(tick_ms);
        if (traced.received != received_before) {
            step.frame_tick_ms.push_back(tick_ms);
            step.frame_tick_cpu_ms.push_back(tick_cpu_ms);
        }
        slowest_ms = std::max(slowest_ms, tick_ms);
        slowest_cpu_ms = std::max(slowest_cpu_ms, tick_cpu_ms);
        ++ticks;
        // The controller is served between ticks, outside the timing.
        const bool write_done = eventually_done(watcher);
        line_ok = write_done && controller.take_sent(traced.sent);
        engine.advance(std::chrono::milliseconds(10));
        line_ok = line_ok && controller.give_output();
        // What changed on screen is painted, as the event loop would between two ticks.
        if (traced.received != received_before) {
            const Clock::time_point pass_start = Clock::now();
            QCoreApplication::processEvents();
            const double pass_ms =
                std::chrono::duration<double, std::milli>(Clock::now() - pass_start).count();
            step.slowest_pass_ms = std::max(step.slowest_pass_ms, pass_ms);
            slowest_pass_ms = std::max(slowest_pass_ms, pass_ms);
        }
        if (traced.received >= next_report) {
            last = print_step(traced.received, step_frames, ticks, step, windows.log_win);
            if (next_report == step_frames)
                first = last;
            next_report += step_frames;
        }
    }
    if (!line_ok) {
        std::fprintf(stderr, "long_run_bench: the line stalled after %zu frames (%s)\n", traced.received,
                     qPrintable(form.stav_portu->text()));
        return 1;
    }
    if (log_to_file) {
        const std::filesystem::path log_file = windows.log_win.log_file_path();
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(log_file, error);
        std::printf("log file: %s, %.1f MB%s\n", log_file.string().c_str(), error ? 0.0 : size / 1e6,
                    log_file.empty() ? " (logging stopped)" : "");
    }
    const bool slowest_ok = slowest_ms < goal_slowest_ms;
    const bool memory_ok = last.hwm_mb < goal_memory_mb;
    std::printf("start: ticks taking a frame p99 %.3f ms (CPU %.3f ms), slowest %.3f ms, VmHWM %.1f MB\n",
                first.frame_p99_ms, first.frame_p99_cpu_ms, first.max_ms, first.hwm_mb);
    std::printf("end:   ticks taking a frame p99 %.3f ms (CPU %.3f ms), VmHWM %.1f MB (goal < %.0f: %s); "
                "text pane %d lines\n",
                last.frame_p99_ms, last.frame_p99_cpu_ms, last.hwm_mb, goal_memory_mb,
                ovex::bench::verdict(memory_ok), windows.log_win.txt->blockCount());
    std::printf(
        "slowest tick of the whole run %.3f ms (goal < %.0f ms: %s), main thread CPU %.3f ms; %zu ticks; "
        "slowest event-loop pass between ticks %.3f ms  %s\n",
        slowest_ms, goal_slowest_ms, ovex::bench::verdict(slowest_ok), slowest_cpu_ms, ticks, slowest_pass_ms,
        ovex::bench::load_text().c_str());
    return slowest_ok && memory_ok ? 0 : 2;
}
