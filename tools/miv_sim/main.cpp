// miv-sim: the simulated controller on a pseudo-terminal. See --help.
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_options.h"
#include "tools/miv_sim/Sim_pty.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using namespace ovex::sim;
using Clock = std::chrono::steady_clock;

// The handler may run between any two instructions, so the flag is a volatile sig_atomic_t and
// nothing else is touched there; serve reads it at the top of each turn.
volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) {
    stop_requested = 1;
}

// No SA_RESTART: the signal breaks the poll at once.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The lines are taken before quiet is looked at, so the engine is asked for its log on every turn
// either way. All lines of one batch carry the same time, the engine's clock after the latest
// advance.
void print_log(Sim_engine& engine, bool quiet) {
    const std::vector<std::string> lines = engine.take_log();
    if (quiet)
        return;
    const double seconds = std::chrono::duration<double>(engine.now()).count();
    for (const std::string& line : lines)
        std::printf("%9.3f %s\n", seconds, line.c_str());
}

bool load_memory(Sim_engine& engine, const std::string& path) {
    const Memory_file_result result = engine.bootloader().load(path);
    if (result == Memory_file_result::ok)
        return true;
    std::fprintf(stderr, "miv-sim: %s: %s\n", path.c_str(),
                 result == Memory_file_result::too_large ? "larger than 1 MiB" : "cannot read");
    return false;
}

bool save_memory(Sim_engine& engine, const std::string& path) {
    if (engine.bootloader().save(path) == Memory_file_result::ok) {
        std::printf("bootloader memory saved to %s\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "miv-sim: %s: cannot write\n", path.c_str());
    return false;
}

// Serves the line until a stop signal, a hang-up fault or a failed pseudo-terminal.
void serve(Sim_pty& pty, Sim_engine& engine, bool quiet) {
    auto last = Clock::now();
    while (stop_requested == 0) {
        // POLLOUT is asked for only while output is held back. An idle line is nearly always
        // writable, so asking every time would end the poll at once and turn the loop into a busy
        // one.
        pollfd line{pty.fd(), static_cast<short>(POLLIN | (pty.has_held_output() ? POLLOUT : 0)), 0};
        // A throttled line trickles both ways; look again soon while anything is on its way.
        ::poll(&line, 1, engine.output_pending() > 0 || engine.input_pending() > 0 ? 1 : 10);
        const auto now = Clock::now();
        // The engine moves by the time that really passed, not by the poll's timeout: a wait that
        // took 10.4 ms advances it by 10400 microseconds.
        engine.advance(std::chrono::duration_cast<std::chrono::microseconds>(now - last));
        last = now;
        // The result is kept until the log is printed, so the lines of the failing turn still come
        // out.
        const bool line_ok = pty.pump(engine);
        print_log(engine, quiet);
        if (!line_ok) {
            std::fprintf(stderr, "miv-sim: the pseudo-terminal failed\n");
            return;
        }
        if (engine.hung_up())
            return;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Line buffering lets each log line appear at once even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Options_result parsed = parse_options(args, std::getenv("OVEX_PORTS_DIR"));
    if (parsed.options.help) {
        std::fputs(help_text(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "miv-sim: %s (try --help)\n", parsed.error.c_str());
        return 2;
    }
    const Sim_options& options = parsed.options;
    Sim_engine engine(options.config);
    if (!options.load_file.empty() && !load_memory(engine, options.load_file))
        return 1;

    // Installed before the port is published, so a stop signal ends serve and lets close remove
    // the link instead of killing the process with the link left behind.
    catch_stop_signals();
    Sim_pty pty;
    const Pty_result opened = pty.open(options.ports_dir, options.port_name);
    if (opened != Pty_result::ok) {
        std::fprintf(stderr, "miv-sim: %s\n", pty_result_text(opened));
        return 1;
    }
    std::printf("miv-sim: %s -> %s (%s)\n", pty.name().c_str(), pty.device_path().c_str(),
                pty.link_path().c_str());
    serve(pty, engine, options.quiet);
    // close clears the name, so a copy is taken for the last message.
    const std::string name = pty.name();
    pty.close();
    std::printf("miv-sim: %s closed\n", name.c_str());
    if (!options.save_file.empty() && !save_memory(engine, options.save_file))
        return 1;
    return 0;
}
