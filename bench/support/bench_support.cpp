#include "bench/support/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    windows.show();
}

// The trace goes back to the terminal window before this object's trace ends.
Hand_ticked_program::~Hand_ticked_program() {
    globals.trace.bind(&windows.log_win.frame_trace());
}

} // namespace ovex::bench
