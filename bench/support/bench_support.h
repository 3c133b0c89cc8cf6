#pragma once

#include "app/Global_objects.h"
#include "app/Program_windows.h"
#include "bench/support/bench_figures.h"
#include "link/Frame_trace.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovex::bench {

// A private folder for one run, <temp>/<stem>-<pid>: the settings file OVEX.INI with the given text and a
// ports folder named in OVEX_PORTS_DIR, so that the program finds the simulated controller there and no
// port of the machine. Qt draws offscreen unless QT_QPA_PLATFORM says otherwise. Removed with everything in
// it when the object ends.
class Bench_folder {
public:
    Bench_folder(const std::string& stem, const std::string& settings_text);
    ~Bench_folder();
    Bench_folder(const Bench_folder&) = delete;
    Bench_folder& operator=(const Bench_folder&) = delete;

    std::filesystem::path ports() const { return root_ / "ports"; }
    std::filesystem::path settings() const { return root_ / "OVEX.INI"; }

private:
    std::filesystem::path root_;
};

// Publishes the simulated controller's pseudo-terminal as COM7 in the folder; when it cannot, says so on
// standard error under the bench's name.
bool publish_com7(sim::Sim_pty& pty, const Bench_folder& folder, const char* bench_name);

// Shows every frame to `seen`, then passes it on to the terminal window, as the program traces it.
class Watching_trace final : public Frame_trace {
public:
    using Seen = std::function<void(const std::uint8_t* frame, std::uint8_t direction)>;

    Watching_trace(Frame_trace& window, Seen seen) : window_(window), seen_(std::move(seen)) {}
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view label, std::string_view detail) override {
        seen_(frame, direction);
        window_.log_frame(frame, length, direction, label, detail);
    }
    void log_text(std::string_view text) override { window_.log_text(text); }

private:
    Frame_trace& window_;
    Seen seen_;
};

// The program's global objects and windows on the folder's settings, shown, with the main window's timer
// stopped: the bench calls the service tick itself and times it. Frames are traced through `seen` while
// the object lives.
class Hand_ticked_program {
public:
    Hand_ticked_program(const Bench_folder& folder, int& argc, char** argv, Watching_trace::Seen seen);
    ~Hand_ticked_program();
    Hand_ticked_program(const Hand_ticked_program&) = delete;
    Hand_ticked_program& operator=(const Hand_ticked_program&) = delete;

    Global_objects globals;
    QApplication application;
    Program_windows windows;
    TSDIAppForm& form = windows.SDIAppForm;

private:
    Watching_trace trace_;
};

// What the benches that time the service tick share: miv-sim's engine on a pseudo-terminal published as
// COM7 and the program ticked by hand against it, at the program's rhythm. Each tick times the main
// window's Timer1Timer alone, in wall time and in the main thread's CPU time; then the controller is served
// for 10 ms of its clock and the window system runs its events (redraws, other windows' timers), timed
// apart, since that delays the next tick.
class Sim_ticks {
public:
    struct Tick {
        double wall_us = 0;
        double cpu_us = 0;
        bool took_reply = false; // a signal block went into the display
        double events_us = 0;
        double events_cpu_us = 0;
    };

    // Says on standard error under the bench's name when the controller cannot be published.
    Sim_ticks(const Bench_folder& folder, const sim::Sim_config& config, int& argc, char** argv,
              const char* bench_name);
    bool ready() const { return program_ != nullptr; }
    Hand_ticked_program& program() { return *program_; }
    Tick tick();

private:
    sim::Sim_engine engine_;
    sim::Sim_pty pty_;
    bool reply_taken_ = false;
    std::unique_ptr<Hand_ticked_program> program_;
};

// The samples of many ticks, the first ones left out while the program settles.
struct Tick_samples {
    explicit Tick_samples(std::size_t warm_up) : warm_up_(warm_up) {}
    void add(const Sim_ticks::Tick& tick);

    std::vector<double> wall_us;
    std::vector<double> cpu_us;
    std::vector<double> reply_wall_us;
    std::vector<double> events_us;
    std::vector<double> events_cpu_us;

private:
    std::size_t warm_up_;
    std::size_t seen_ = 0;
};

// One line of a spread: "<what> <n> median ... us  p99 ... us  max ... us".
void print_spread(const char* what, const std::vector<double>& samples);

// What a tick bench's goal is judged on: the ticks that took a signal reply (one in 25; the others only
// look at the ring, so a percentile over all ticks hides the replies) and the slowest tick of all.
struct Tick_goal_figures {
    double reply_p99_us = 0;
    double slowest_us = 0;
    double slowest_cpu_us = 0;
};
// samples must hold ticks that took a reply.
Tick_goal_figures tick_goal_figures(const Tick_samples& samples);

} // namespace ovex::bench
