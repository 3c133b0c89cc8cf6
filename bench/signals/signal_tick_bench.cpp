// How long the main window's service tick takes while it polls the simulated controller's signal blocks
// at the program's rhythm and every used row of the display is redrawn from each reply. Only the tick is
// timed; serving the controller between ticks is not. Prints the median and 99th percentile of all ticks
// and of the ticks that took a reply into the display.
//   signal_tick_bench [ticks]   (default 20000; the first 200 are not counted)
#include "app/Global_objects.h"
#include "app/Program_windows.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int warm_up_ticks = 200;

// Passes every frame on to the terminal window, as the program does, and notes the signal replies.
class Noting_trace final : public ovex::Frame_trace {
public:
    explicit Noting_trace(ovex::Frame_trace& window) : window_(window) {}
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view label, std::string_view detail) override {
        const std::uint8_t command = frame[4] & 0x7F;
        if (direction == 1 && (command == 13 || command == 20))
            reply_taken = true;
        window_.log_frame(frame, length, direction, label, detail);
    }
    void log_text(std::string_view text) override { window_.log_text(text); }

    bool reply_taken = false;

private:
    ovex::Frame_trace& window_;
};

struct Figures {
    double median_us;
    double p99_us;
    double max_us;
};

Figures figures_of(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

void print(const char* what, const std::vector<double>& samples) {
    if (samples.empty()) {
        std::printf("%-34s no samples\n", what);
        return;
    }
    const Figures f = figures_of(samples);
    std::printf("%-34s %7zu ticks  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, samples.size(),
                f.median_us, f.p99_us, f.max_us);
}

int ticks_from(int argc, char** argv) {
    if (argc < 2)
        return 20000;
    const int ticks = std::atoi(argv[1]);
    return ticks > warm_up_ticks ? ticks : 20000;
}

} // namespace

int main(int argc, char** argv) {
    const int ticks = ticks_from(argc, argv);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ovex-signal-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "ports");
    std::ofstream(dir / "OVEX.INI") << "[com]\ncom=COM7\n";
    setenv("OVEX_PORTS_DIR", (dir / "ports").c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ovex::sim::Sim_config config;
    config.text_every = std::chrono::seconds(0);
    ovex::sim::Sim_engine engine(config);
    ovex::sim::Sim_pty pty;
    if (pty.open((dir / "ports").string(), "COM7") != ovex::sim::Pty_result::ok) {
        std::fprintf(stderr, "signal_tick_bench: cannot publish the simulated controller\n");
        return 1;
    }

    int result = 0;
    {
        ovex::Global_objects globals((dir / "OVEX.INI").string());
        QApplication application(argc, argv);
        ovex::Program_windows windows(globals);
        ovex::TSDIAppForm& form = windows.SDIAppForm;
        form.Timer1.stop();
        Noting_trace trace(windows.log_win.frame_trace());
        globals.trace.bind(&trace);
        windows.show();

        std::vector<double> all;
        std::vector<double> with_reply;
        for (int tick = 0; tick < ticks; ++tick) {
            trace.reply_taken = false;
            const Clock::time_point start = Clock::now();
            form.Timer1Timer();
            const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (tick >= warm_up_ticks) {
                all.push_back(micros);
                if (trace.reply_taken)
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
        globals.trace.bind(&windows.log_win.frame_trace());
        std::printf("Timer1Timer, 70 signal rows, blocks polled every 25 ticks, %d ticks timed\n",
                    ticks - warm_up_ticks);
        print("all ticks", all);
        print("ticks that took a signal reply", with_reply);
        if (with_reply.empty()) {
            std::fprintf(stderr, "signal_tick_bench: the controller never answered\n");
            result = 1;
        }
    }
    pty.close();
    std::filesystem::remove_all(dir);
    return result;
}
