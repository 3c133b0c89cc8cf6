// How long the main window's service tick takes while it polls the simulated controller's signal blocks
// at the program's rhythm and every used row of the display is refreshed from each reply. Only the tick is
// timed; serving the controller between ticks is not. Prints the median, 99th percentile and slowest of
// all ticks and of the ticks that took a reply into the display (one in 25), then one line: the 99th
// percentile of the ticks that took a reply beside its goal, the slowest tick of all, with the machine's
// load.
//   signal_tick_bench [ticks]   (default 20000; the first 200 are not counted)
#include "bench/support/bench_support.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr std::size_t warm_up_ticks = 200;
constexpr double goal_p99_us = 2000;

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const std::size_t ticks = count_argument(argc, argv, 1, 20000, warm_up_ticks);
    const Bench_folder folder("ovex-signal-bench", "[com]\ncom=COM7\n");
    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(0);
    Sim_ticks run(folder, config, argc, argv, "signal_tick_bench");
    if (!run.ready())
        return 1;

    Tick_samples samples(warm_up_ticks);
    for (std::size_t tick = 0; tick < ticks; ++tick)
        samples.add(run.tick());
    std::printf("Timer1Timer, 70 signal rows, blocks polled every 25 ticks, %zu ticks timed\n",
                ticks - warm_up_ticks);
    print_spread("all ticks", samples.wall_us);
    print_spread("ticks that took a signal reply", samples.reply_wall_us);
    print_spread("all ticks, main thread CPU", samples.cpu_us);
    if (samples.reply_wall_us.empty()) {
        std::fprintf(stderr, "signal_tick_bench: the controller never answered\n");
        return 1;
    }
    const Tick_goal_figures figures = tick_goal_figures(samples);
    const bool met = figures.reply_p99_us < goal_p99_us;
    std::printf("signal tick: ticks taking a reply p99 %.1f us (goal < %.0f us: %s), slowest tick %.1f us "
                "(main thread CPU %.1f us)  %s\n",
                figures.reply_p99_us, goal_p99_us, verdict(met), figures.slowest_us, figures.slowest_cpu_us,
                load_text().c_str());
    return met ? 0 : 2;
}
