// The service tick with the trend window open plotting 10 signals, each already holding a full hour of
// samples, and the live signals recorded to a CSV file, beside its peer: the same ticks without the trend
// and the recording, run first in the same set-up (signal_tick_bench's). The main window polls the
// simulated controller at the program's rhythm, ticks driven by hand. Only the tick is timed for the goal;
// the event loop between ticks, where the trend window redraws on its own timer, is timed apart, as it
// delays the next tick. Ends with one line: the tick's 99th percentile beside its goal and its peer's, with
// the machine's load.
//   trend_tick_bench [ticks]   (default 20000 each; the first 200 are not counted)
#include "app/Trend_view.h"
#include "bench/support/bench_support.h"

#include <QAction>
#include <QDateTime>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t warm_up_ticks = 200;
constexpr double goal_p99_us = 2000;
const char* const plain_settings = "[com]\ncom=COM7\n";
const char* const trend_settings = "[com]\ncom=COM7\n[trend_win]\nsignals=0,1,3,5,6,14,35,36,40,61\n";

ovex::sim::Sim_config plant() {
    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(0);
    config.dynamics = true;
    return config;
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

// The peer: the same polling without the trend window and the recording.
bool plain_ticks(std::size_t ticks, int argc, char** argv, ovex::bench::Tick_samples& samples) {
    const ovex::bench::Bench_folder folder("ovex-trend-bench-plain", plain_settings);
    ovex::bench::Sim_ticks run(folder, plant(), argc, argv, "trend_tick_bench");
    if (!run.ready())
        return false;
    for (std::size_t tick = 0; tick < ticks; ++tick)
        samples.add(run.tick());
    return !samples.reply_wall_us.empty();
}

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const std::size_t ticks = count_argument(argc, argv, 1, 20000, warm_up_ticks);
    Tick_samples peer(warm_up_ticks);
    if (!plain_ticks(ticks, argc, argv, peer)) {
        std::fprintf(stderr, "trend_tick_bench: the controller never answered the plain ticks\n");
        return 1;
    }

    const Bench_folder folder("ovex-trend-bench", trend_settings);
    Sim_ticks run(folder, plant(), argc, argv, "trend_tick_bench");
    if (!run.ready())
        return 1;
    Hand_ticked_program& program = run.program();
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

    Tick_samples samples(warm_up_ticks);
    for (std::size_t tick = 0; tick < ticks; ++tick)
        samples.add(run.tick());
    const bool still_recording = program.form.recorder.recording();
    const std::size_t rows = program.form.recorder.rows();
    program.form.RecordSignals1->trigger();
    std::printf("Timer1Timer with the trend window open (10 signals, an hour of samples each) and recording "
                "on, %zu ticks timed, %zu CSV rows (%s)\n",
                ticks - warm_up_ticks, rows, still_recording ? "recording to the end" : "RECORDING STOPPED");
    print_spread("all ticks", samples.wall_us);
    print_spread("ticks that took a signal reply", samples.reply_wall_us);
    print_spread("all ticks, main thread CPU", samples.cpu_us);
    print_spread("event loop between ticks (redraws)", samples.events_us);
    print_spread("event loop between ticks, CPU", samples.events_cpu_us);
    print_spread("peer: all ticks without trend and file", peer.wall_us);
    if (samples.reply_wall_us.empty()) {
        std::fprintf(stderr, "trend_tick_bench: the controller never answered\n");
        return 1;
    }
    const double p99 = spread_of(samples.wall_us).p99;
    const double peer_p99 = spread_of(peer.wall_us).p99;
    std::printf("trend tick p99 %.1f us, main thread CPU p99 %.1f us (goal < %.0f us: %s; without trend and "
                "file %.1f us, x %.2f)  %s\n",
                p99, spread_of(samples.cpu_us).p99, goal_p99_us, verdict(p99 < goal_p99_us), peer_p99,
                peer_p99 > 0 ? p99 / peer_p99 : 0.0, load_text().c_str());
    return p99 < goal_p99_us && still_recording ? 0 : 2;
}
