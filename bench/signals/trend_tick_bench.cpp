// The service tick with the trend window open plotting `curves` signals (10 unless told), each already
// holding a full hour of samples, and the live signals recorded to a CSV file, beside its peer: the same
// ticks without the trend and the recording, run first in the same set-up (signal_tick_bench's). The main
// window polls the simulated controller at the program's rhythm, ticks driven by hand. Only the tick is
// timed for the tick's goal; the event loop between ticks, where the trend window redraws on its own 500 ms
// timer, is timed apart, as it delays the next tick. The ticks run about a millisecond apart, so most of
// those passes hold no redraw: the passes that do (the timer's, where the curves take their new samples
// and the view moves, and the one that draws the plot) are caught by the plot's own signals and timed as
// one redraw, beside the plot's drawing alone. Ends with two lines, each with the machine's load: the
// redraw beside its goal (2 ms for 10 curves, 10 ms for 50: 0.2 ms a curve, never below 2 ms), then the
// tick (the 99th percentile of the ticks that took a reply, the slowest tick) beside its goal and its
// peer's.
//   trend_tick_bench [ticks [curves]]   (default 20000 ticks each, the first 200 not counted; 10 curves)
#include "app/Qcustomplot.h"
#include "app/Trend_win.h"
#include "bench/support/bench_support.h"

#include <QAction>
#include <QDateTime>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t warm_up_ticks = 200;
constexpr double goal_p99_us = 2000;
constexpr double goal_redraw_ms_a_curve = 0.2;
constexpr double goal_redraw_ms_least = 2;
constexpr std::size_t default_curves = 10;
const char* const plain_settings = "[com]\ncom=COM7\n";

// The ten signals a technician often watches first, then every other signal that has a row, lowest
// number first, until there are `curves`.
std::vector<int> trend_signals(std::size_t curves) {
    std::vector<int> chosen{0, 1, 3, 5, 6, 14, 35, 36, 40, 61};
    for (int signal = 0; signal < ovex::signal_count && chosen.size() < curves; ++signal) {
        if (ovex::Trend_store::can_plot(signal) &&
            std::find(chosen.begin(), chosen.end(), signal) == chosen.end())
            chosen.push_back(signal);
    }
    chosen.resize(std::min(chosen.size(), curves));
    return chosen;
}

std::string trend_settings(const std::vector<int>& signals) {
    std::string list;
    for (const int signal : signals)
        list += (list.empty() ? "" : ",") + std::to_string(signal);
    return std::string(plain_settings) + "[trend_win]\nsignals=" + list + "\n";
}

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
        // Values stay within 400 to 699 and rise by one every 20 samples, each signal one step
        // ahead of the one before it, so the curves move and differ. At k = 100, signal 3 gets 400
        // + (5 + 3) % 300 = 408.
        for (int signal = 0; signal < ovex::signal_count; ++signal)
            set[signal].set_value(
                static_cast<std::int16_t>(400 + (k / 20 + static_cast<std::size_t>(signal)) % 300));
        // Samples go in oldest first, 500 ms apart; the last one lies 500 ms before now, so the
        // times keep rising when live samples follow.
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

// The event-loop passes that hold a redraw of the trend window: its timer's pass moves the time axis, the
// plot draws itself in that pass or a later one. Each redraw is the sum of its passes, from the first to
// the one the plot finished drawing in; the plot's own drawing is timed apart.
class Redraw_watch {
public:
    explicit Redraw_watch(ovex::Trend_win& trend) {
        QCustomPlot* plot = trend.plot();
        QObject::connect(trend.time_axis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot,
                         [this] { began_ = true; });
        QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [this] { replot_start_ = now_us(); });
        QObject::connect(plot, &QCustomPlot::afterReplot, plot, [this] {
            replot_us.push_back(now_us() - replot_start_);
            drawn_ = true;
        });
    }

    // After each pass of the event loop, with its times.
    void pass(double wall_us, double cpu_us) {
        if (began_ || open_) {
            open_ = true;
            wall_ += wall_us;
            cpu_ += cpu_us;
        }
        if (open_ && drawn_) {
            redraw_wall_us.push_back(wall_);
            redraw_cpu_us.push_back(cpu_);
            open_ = false;
            wall_ = cpu_ = 0;
        }
        began_ = drawn_ = false;
    }

    // Redraws started before the timing began are not counted.
    void clear() {
        redraw_wall_us.clear();
        redraw_cpu_us.clear();
        replot_us.clear();
        open_ = began_ = drawn_ = false;
        wall_ = cpu_ = 0;
    }

    std::vector<double> redraw_wall_us;
    std::vector<double> redraw_cpu_us;
    std::vector<double> replot_us;

private:
    static double now_us() {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    bool began_ = false;
    bool drawn_ = false;
    bool open_ = false;
    double wall_ = 0;
    double cpu_ = 0;
    double replot_start_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const std::size_t ticks = count_argument(argc, argv, 1, 20000, warm_up_ticks);
    const std::vector<int> wanted = trend_signals(count_argument(argc, argv, 2, default_curves));
    const std::size_t curves = wanted.size();
    Tick_samples peer(warm_up_ticks);
    if (!plain_ticks(ticks, argc, argv, peer)) {
        std::fprintf(stderr, "trend_tick_bench: the controller never answered the plain ticks\n");
        return 1;
    }

    const Bench_folder folder("ovex-trend-bench", trend_settings(wanted));
    Sim_ticks run(folder, plant(), argc, argv, "trend_tick_bench");
    if (!run.ready())
        return 1;
    Hand_ticked_program& program = run.program();
    auto* trend = program.windows.trend_win
                      ? dynamic_cast<ovex::Trend_win*>(program.windows.trend_win->widget())
                      : nullptr;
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
    if (!program.form.recorder.recording() || chosen.size() != curves) {
        std::fprintf(stderr, "trend_tick_bench: recording %d, %zu signals in the trend of %zu asked for\n",
                     program.form.recorder.recording(), chosen.size(), curves);
        return 1;
    }

    Redraw_watch redraws(*trend);
    Tick_samples samples(warm_up_ticks);
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        const Sim_ticks::Tick figures = run.tick();
        samples.add(figures);
        if (tick < warm_up_ticks)
            redraws.clear();
        else
            redraws.pass(figures.events_us, figures.events_cpu_us);
    }
    const bool still_recording = program.form.recorder.recording();
    const std::size_t rows = program.form.recorder.rows();
    program.form.RecordSignals1->trigger();
    std::printf("Timer1Timer with the trend window open (%zu signals, an hour of samples each) and recording "
                "on, %zu ticks timed, %zu CSV rows (%s)\n",
                curves, ticks - warm_up_ticks, rows,
                still_recording ? "recording to the end" : "RECORDING STOPPED");
    print_spread("all ticks", samples.wall_us);
    print_spread("ticks that took a signal reply", samples.reply_wall_us);
    print_spread("all ticks, main thread CPU", samples.cpu_us);
    print_spread("event loop between ticks, all passes", samples.events_us);
    print_spread("trend redraws (their passes)", redraws.redraw_wall_us);
    print_spread("trend redraws, main thread CPU", redraws.redraw_cpu_us);
    print_spread("the plot's drawing alone", redraws.replot_us);
    print_spread("peer: all ticks without trend and file", peer.wall_us);
    print_spread("peer: ticks that took a signal reply", peer.reply_wall_us);
    if (samples.reply_wall_us.empty() || redraws.redraw_wall_us.empty()) {
        std::fprintf(stderr, "trend_tick_bench: %s\n",
                     samples.reply_wall_us.empty() ? "the controller never answered"
                                                   : "the trend never redrew");
        return 1;
    }
    const double goal_redraw_ms =
        std::max(goal_redraw_ms_least, goal_redraw_ms_a_curve * static_cast<double>(curves));
    const Spread redraw = spread_of(redraws.redraw_wall_us);
    const bool redraw_met = redraw.median / 1000 <= goal_redraw_ms;
    std::printf(
        "trend redraw, %zu curves: median %.2f ms (goal <= %.0f ms: %s), p99 %.2f ms, slowest %.2f ms, "
        "main thread CPU median %.2f ms, %zu redraws  %s\n",
        curves, redraw.median / 1000, goal_redraw_ms, verdict(redraw_met), redraw.p99 / 1000,
        redraw.max / 1000, spread_of(redraws.redraw_cpu_us).median / 1000, redraws.redraw_wall_us.size(),
        load_text().c_str());
    const Tick_goal_figures figures = tick_goal_figures(samples);
    const Tick_goal_figures peer_figures = tick_goal_figures(peer);
    const bool tick_met = figures.reply_p99_us < goal_p99_us;
    std::printf(
        "trend tick: ticks taking a reply p99 %.1f us (goal < %.0f us: %s; without trend and file %.1f us, "
        "x %.2f), slowest tick %.1f us (main thread CPU %.1f us; without trend and file %.1f us)  %s\n",
        figures.reply_p99_us, goal_p99_us, verdict(tick_met), peer_figures.reply_p99_us,
        peer_figures.reply_p99_us > 0 ? figures.reply_p99_us / peer_figures.reply_p99_us : 0.0,
        figures.slowest_us, figures.slowest_cpu_us, peer_figures.slowest_us, load_text().c_str());
    return tick_met && redraw_met && still_recording ? 0 : 2;
}
