// How long the main window's service tick takes while it polls the simulated controller's signal blocks
// at the program's rhythm and every used row of the display is redrawn from each reply. Only the tick is
// timed; serving the controller between ticks is not. Prints the median and 99th percentile of all ticks
// and of the ticks that took a reply into the display.
//   signal_tick_bench [ticks]   (default 20000; the first 200 are not counted)
#include "bench/support/bench_support.h"
#include "tools/miv_sim/Sim_engine.h"

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t warm_up_ticks = 200;

void print(const char* what, const std::vector<double>& samples) {
    if (samples.empty()) {
        std::printf("%-34s no samples\n", what);
        return;
    }
    const ovex::bench::Spread f = ovex::bench::spread_of(samples);
    std::printf("%-34s %7zu ticks  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, samples.size(),
                f.median, f.p99, f.max);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t ticks = ovex::bench::count_argument(argc, argv, 1, 20000, warm_up_ticks);
    const ovex::bench::Bench_folder folder("ovex-signal-bench", "[com]\ncom=COM7\n");

    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(0);
    ovex::sim::Sim_engine engine(config);
    ovex::sim::Sim_pty pty;
    if (!ovex::bench::publish_com7(pty, folder, "signal_tick_bench"))
        return 1;

    // Set by the signal replies the terminal receives.
    bool reply_taken = false;
    ovex::bench::Hand_ticked_program program(folder, argc, argv,
                                             [&](const std::uint8_t* frame, std::uint8_t direction) {
                                                 const std::uint8_t command = frame[4] & 0x7F;
                                                 if (direction == 1 && (command == 13 || command == 20))
                                                     reply_taken = true;
                                             });

    std::vector<double> all;
    std::vector<double> with_reply;
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        reply_taken = false;
        const Clock::time_point start = Clock::now();
        program.form.Timer1Timer();
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (tick >= warm_up_ticks) {
            all.push_back(micros);
            if (reply_taken)
                with_reply.push_back(micros);
        }
        // The controller is served between ticks, outside the timing.
        pty.pump(engine);
        engine.advance(std::chrono::milliseconds(10));
        pollfd line{pty.fd(), POLLIN, 0};
        ::poll(&line, 1, 1);
        pty.pump(engine);
        QCoreApplication::processEvents();
    }
    std::printf("Timer1Timer, 70 signal rows, blocks polled every 25 ticks, %zu ticks timed\n",
                ticks - warm_up_ticks);
    print("all ticks", all);
    print("ticks that took a signal reply", with_reply);
    if (with_reply.empty()) {
        std::fprintf(stderr, "signal_tick_bench: the controller never answered\n");
        return 1;
    }
    return 0;
}
