#pragma once

#include "app/Global_objects.h"
#include "app/Program_windows.h"
#include "bench/support/bench_figures.h"
#include "link/Frame_trace.h"
#include "tools/miv_sim/Sim_pty.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

} // namespace ovex::bench
