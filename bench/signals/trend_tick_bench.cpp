// The service tick with the trend window open plotting 10 signals, each already holding a full hour of
// samples, and the live signals recorded to a CSV file: the main window polls the simulated controller at
// the program's rhythm, ticks driven by hand. Only the tick is timed for the goal; the event loop between
// ticks, where the trend window redraws on its own timer, is timed apart, as it delays the next tick.
//   trend_tick_bench [ticks]   (default 20000; the first 200 are not counted)
#include "app/Trend_view.h"
#include "bench/support/bench_support.h"
#include "tools/miv_sim/Sim_engine.h"

#include <QAction>
#include <QDateTime>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t warm_up_ticks = 200;
constexpr double goal_p99_us = 2000;
const char* const settings = "[com]\ncom=COM7\n[trend_win]\nsignals=0,1,3,5,6,14,35,36,40,61\n";

void print(const char* what, const std::vector<double>& samples) {
    if (samples.empty()) {
        std::printf("%-34s no samples\n", what);
        return;
    }
    const ovex::bench::Spread f = ovex::bench::spread_of(samples);
    std::printf("%-34s %7zu        median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, samples.size(),
                f.median, f.p99, f.max);
}

// The main thread's own CPU time: on a shared machine a tick's wall time also counts the time the thread
// waited for a core.
double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// An hour of samples at two a second before now, as after a long session.
void fill_an_hour(ovex::Trend_store& store) {
    ovex::T_signaly set;
    for (int signal = 0; signal < ovex::signal_count; ++signal)
        set[signal].set_state(ovex::state_ok);
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    for (std::size_t k = 0; k < ovex::Trend_store::points_per_signal; ++k) {
        for (int signal = 0; signal < ovex::signal_count; ++signal)
            set[signal].set_value(
                static_cast<std::int16_t>(400 + (k / 20 + static_cast<std::size_t>(signal)) % 300));
        store.take(now - 500.0 * static_cast<double>(ovex::Trend_store::points_per_signal - k), set);
    }
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string line;
    std::getline(file, line);
    return line + "\n";
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t ticks = ovex::bench::count_argument(argc, argv, 1, 20000, warm_up_ticks);
    const ovex::bench::Bench_folder folder("ovex-trend-bench", settings);

    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(0);
    config.dynamics = true;
    ovex::sim::Sim_engine engine(config);
    ovex::sim::Sim_pty pty;
    if (!ovex::bench::publish_com7(pty, folder, "trend_tick_bench"))
        return 1;

    bool reply_taken = false;
    ovex::bench::Hand_ticked_program program(folder, argc, argv,
                                             [&](const std::uint8_t* frame, std::uint8_t direction) {
                                                 const std::uint8_t command = frame[4] & 0x7F;
                                                 if (direction == 1 && (command == 13 || command == 20))
                                                     reply_taken = true;
                                             });
    ovex::Trend_view* trend = program.windows.trend_win.get();
    if (trend == nullptr) {
        std::fprintf(stderr, "trend_tick_bench: no trend window\n");
        return 1;
    }
    const std::vector<int> chosen = program.form.trend_store.chosen_signals();
    fill_an_hour(program.form.trend_store);
    trend->show_trend();
    const QString csv = QString::fromStdString((folder.settings().parent_path() / "bench.csv").string());
    program.form.set_dialog_runner([&](QFileDialog&) { return std::optional<QString>(csv); });
    program.form.RecordSignals1->trigger();
    if (!program.form.recorder.recording() || chosen.size() != 10) {
        std::fprintf(stderr, "trend_tick_bench: recording %d, %zu signals in the trend\n",
                     program.form.recorder.recording(), chosen.size());
        return 1;
    }

    std::vector<double> all;
    std::vector<double> with_reply;
    std::vector<double> all_cpu;
    std::vector<double> between;
    std::vector<double> between_cpu;
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        reply_taken = false;
        const Clock::time_point start = Clock::now();
        const double cpu_start = thread_cpu_us();
        program.form.Timer1Timer();
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (tick >= warm_up_ticks) {
            all_cpu.push_back(thread_cpu_us() - cpu_start);
            all.push_back(micros);
            if (reply_taken)
                with_reply.push_back(micros);
        }
        pty.pump(engine);
        engine.advance(std::chrono::milliseconds(10));
        pollfd line{pty.fd(), POLLIN, 0};
        ::poll(&line, 1, 1);
        pty.pump(engine);
        const Clock::time_point loop = Clock::now();
        const double loop_cpu = thread_cpu_us();
        QCoreApplication::processEvents();
        if (tick >= warm_up_ticks) {
            between.push_back(std::chrono::duration<double, std::micro>(Clock::now() - loop).count());
            between_cpu.push_back(thread_cpu_us() - loop_cpu);
        }
    }
    const bool still_recording = program.form.recorder.recording();
    const std::size_t rows = program.form.recorder.rows();
    program.form.RecordSignals1->trigger();
    std::printf("Timer1Timer with the trend window open (10 signals, an hour of samples each) and recording "
                "on, %zu ticks timed, %zu CSV rows (%s)\n",
                ticks - warm_up_ticks, rows, still_recording ? "recording to the end" : "RECORDING STOPPED");
    print("all ticks", all);
    print("ticks that took a signal reply", with_reply);
    print("all ticks, main thread CPU", all_cpu);
    print("event loop between ticks (redraws)", between);
    print("event loop between ticks, CPU", between_cpu);
    if (with_reply.empty()) {
        std::fprintf(stderr, "trend_tick_bench: the controller never answered\n");
        return 1;
    }
    const double p99 = ovex::bench::spread_of(all).p99;
    std::printf("tick p99 %.1f us, main thread CPU p99 %.1f us (goal < %.0f us: %s); load average %s", p99,
                ovex::bench::spread_of(all_cpu).p99, goal_p99_us, p99 < goal_p99_us ? "met" : "MISSED",
                load_average().c_str());
    return p99 < goal_p99_us && still_recording ? 0 : 2;
}
