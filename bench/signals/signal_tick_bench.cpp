// How long the main window's service tick takes while it polls the simulated controller's signal blocks
// at the program's rhythm and every used row of the display is refreshed from each reply. Only the tick is
// timed; serving the controller between ticks is not. Prints the median and 99th percentile of all ticks
// and of the ticks that took a reply into the display, then one line: the tick's 99th percentile beside
// its goal, with the machine's load.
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
    const double p99 = spread_of(samples.wall_us).p99;
    std::printf("signal tick p99 %.1f us (goal < %.0f us: %s), ticks taking a reply p99 %.1f us  %s\n", p99,
                goal_p99_us, verdict(p99 < goal_p99_us), spread_of(samples.reply_wall_us).p99,
                load_text().c_str());
    return p99 < goal_p99_us ? 0 : 2;
}
