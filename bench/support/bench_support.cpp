#include "bench/support/bench_support.h"

#include "app/Paint_threads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace ovex::bench {

Bench_folder::Bench_folder(const std::string& stem, const std::string& settings_text)
    : root_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(ports());
    std::ofstream(settings()) << settings_text;
    setenv("OVEX_PORTS_DIR", ports().c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

Bench_folder::~Bench_folder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool publish_com7(sim::Sim_pty& pty, const Bench_folder& folder, const char* bench_name) {
    if (pty.open(folder.ports().string(), "COM7") == sim::Pty_result::ok)
        return true;
    std::fprintf(stderr, "%s: cannot publish the simulated controller\n", bench_name);
    return false;
}

Hand_ticked_program::Hand_ticked_program(const Bench_folder& folder, int& argc, char** argv,
                                         Watching_trace::Seen seen)
    : globals(folder.settings().string()), application(argc, argv), windows(globals),
      trace_(windows.log_win.frame_trace(), std::move(seen)) {
    form.Timer1.stop();
    globals.trace.bind(&trace_);
    paint_on_the_main_thread(); // as the program paints
    windows.show();
}

// The trace goes back to the terminal window before this object's trace ends.
Hand_ticked_program::~Hand_ticked_program() {
    globals.trace.bind(&windows.log_win.frame_trace());
}

namespace {

// The main thread's own CPU time: on a shared machine a tick's wall time also counts the time the thread
// waited for a core.
double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double micros_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

Sim_ticks::Sim_ticks(const Bench_folder& folder, const sim::Sim_config& config, int& argc, char** argv,
                     const char* bench_name)
    : engine_(config) {
    if (!publish_com7(pty_, folder, bench_name))
        return;
    program_ = std::make_unique<Hand_ticked_program>(
        folder, argc, argv, [this](const std::uint8_t* frame, std::uint8_t direction) {
            const std::uint8_t command = frame[4] & 0x7F;
            if (direction == 1 && (command == 13 || command == 20))
                reply_taken_ = true;
        });
}

Sim_ticks::Tick Sim_ticks::tick() {
    Tick tick;
    reply_taken_ = false;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_us();
    program_->form.Timer1Timer();
    tick.wall_us = micros_since(start);
    tick.cpu_us = thread_cpu_us() - cpu_start;
    tick.took_reply = reply_taken_;
    // The controller is served between ticks, outside the timing.
    pty_.pump(engine_);
    engine_.advance(std::chrono::milliseconds(10));
    pollfd line{pty_.fd(), POLLIN, 0};
    ::poll(&line, 1, 1);
    pty_.pump(engine_);
    const auto events = std::chrono::steady_clock::now();
    const double events_cpu = thread_cpu_us();
    QCoreApplication::processEvents();
    tick.events_us = micros_since(events);
    tick.events_cpu_us = thread_cpu_us() - events_cpu;
    return tick;
}

void Tick_samples::add(const Sim_ticks::Tick& tick) {
    if (seen_++ < warm_up_)
        return;
    wall_us.push_back(tick.wall_us);
    cpu_us.push_back(tick.cpu_us);
    if (tick.took_reply)
        reply_wall_us.push_back(tick.wall_us);
    events_us.push_back(tick.events_us);
    events_cpu_us.push_back(tick.events_cpu_us);
}

void print_spread(const char* what, const std::vector<double>& samples) {
    if (samples.empty()) {
        std::printf("%-40s no samples\n", what);
        return;
    }
    const Spread f = spread_of(samples);
    std::printf("%-40s %7zu  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, samples.size(), f.median,
                f.p99, f.max);
}

Tick_goal_figures tick_goal_figures(const Tick_samples& samples) {
    return {spread_of(samples.reply_wall_us).p99, spread_of(samples.wall_us).max,
            spread_of(samples.cpu_us).max};
}

} // namespace ovex::bench
