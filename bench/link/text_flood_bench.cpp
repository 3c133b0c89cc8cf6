// A controller that sends text frames back to back at 115200 baud, faster than the terminal takes them
// (one frame in two service ticks): miv-sim's engine with its text flood on a pseudo-terminal published as
// COM7, served by a thread of its own at the line's pace, and the terminal's serial port and link ticked
// every 10 ms on a steady clock, as the program does. Prints the frames the link takes a second under the
// flood beside the floor it must keep and what the controller sent, whether the link stayed open, and the
// load.
//   text_flood_bench [seconds, default 20] [letters of each text, default 18: 41-byte frames]

#include "app/Link_tick.h"
#include "bench/support/bench_figures.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The link as the program traces it, counted: text frames taken, and whether their numbers only go up.
class Flood_tally final : public ovex::Frame_trace {
public:
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        if (direction != 1 || length <= 4 || frame[4] != 0)
            return;
        ++texts;
        // "flood 0000123 ...": the frame's data start at byte 21.
        if (length < 21 + 13 || std::memcmp(frame + 21, "flood ", 6) != 0)
            return;
        const unsigned long number = std::strtoul(reinterpret_cast<const char*>(frame + 27), nullptr, 10);
        out_of_order += number <= last_number ? 1 : 0;
        last_number = number;
    }
    void log_text(std::string_view) override {}

    unsigned long texts = 0;
    unsigned long last_number = 0;
    unsigned long out_of_order = 0;
};

class No_counter final : public ovex::Frame_counter {
public:
    void show(std::string_view) override {}
};

class No_transfer final : public ovex::Block_transfer {
public:
    void mcu_read(const ovex::T_segment&) override {}
    void mcu_write(const ovex::T_segment&) override {}
    void mcu_verify(const ovex::T_segment&) override {}
    void on_read_reply() override {}
    void on_write_reply() override {}
    void step() override {}
    bool busy() const override { return false; }
};

// The controller, on its own thread: the engine's clock follows the real one and the line is served at
// least every millisecond.
class Flooding_controller {
public:
    Flooding_controller(const std::filesystem::path& ports, unsigned letters) : engine_(config(letters)) {
        if (pty_.open(ports.string(), "COM7") != ovex::sim::Pty_result::ok) {
            std::fprintf(stderr, "text_flood_bench: cannot publish the simulated controller\n");
            std::exit(1);
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~Flooding_controller() {
        stop_.store(true);
        thread_.join();
    }
    Flooding_controller(const Flooding_controller&) = delete;
    Flooding_controller& operator=(const Flooding_controller&) = delete;

    // Frames the controller has put on the line so far.
    std::size_t frames_sent() const { return frames_sent_.load(); }

private:
    static ovex::sim::Sim_config config(unsigned letters) {
        ovex::sim::Sim_config config;
        config.text_every = 0s;
        config.faults.text_flood = letters;
        return config;
    }

    void serve() {
        auto last = Clock::now();
        while (!stop_.load()) {
            pollfd line{pty_.fd(), static_cast<short>(POLLIN | (pty_.has_held_output() ? POLLOUT : 0)), 0};
            ::poll(&line, 1, 1);
            const auto now = Clock::now();
            engine_.advance(std::chrono::duration_cast<std::chrono::microseconds>(now - last));
            last = now;
            if (!pty_.pump(engine_))
                return;
            engine_.take_log();
            frames_sent_.store(engine_.stats().frames_sent);
        }
    }

    ovex::sim::Sim_engine engine_;
    ovex::sim::Sim_pty pty_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> frames_sent_{0};
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const long letters = argc > 2 ? std::atol(argv[2]) : 18;
    if (argc > 3 || seconds <= 0 || letters < 1 || letters > 255) {
        std::fprintf(stderr, "usage: text_flood_bench [seconds, default 20] [letters of each text, 1-255, "
                             "default 18]\n");
        return 2;
    }
    const std::filesystem::path ports =
        std::filesystem::temp_directory_path() / ("ovex-flood-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ports);
    ::setenv("OVEX_PORTS_DIR", ports.c_str(), 1);

    Flooding_controller controller(ports, static_cast<unsigned>(letters));
    ovex::serial port;
    ovex::Serial_link_port link_port(port);
    Flood_tally tally;
    No_counter counter;
    ovex::komunikace link(link_port, tally, counter);
    No_transfer transfer;

    // The first step builds the port list; the port is then chosen as the user chooses it.
    ovex::link_tick(link, transfer);
    link.select_port("COM7", 115200);

    // The link opens and the ring fills in the first second; the figure is taken over the rest.
    constexpr auto tick = 10ms;
    const auto start = Clock::now();
    auto next = start;
    unsigned long ticks = 0;
    unsigned long closes = 0;
    unsigned long texts_at_warm_up = 0;
    std::size_t sent_at_warm_up = 0;
    bool was_open = false;
    Clock::time_point measured_from{};
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        next += tick;
        if (next < Clock::now())
            next = Clock::now();
        std::this_thread::sleep_until(next);
        ovex::link_tick(link, transfer);
        ++ticks;
        const bool open = link.link_state == ovex::link_open;
        closes += was_open && !open ? 1 : 0;
        was_open = open;
        if (ticks == 100) {
            measured_from = Clock::now();
            texts_at_warm_up = tally.texts;
            sent_at_warm_up = controller.frames_sent();
        }
    }
    const double measured = std::chrono::duration<double>(Clock::now() - measured_from).count();
    const double taken = static_cast<double>(tally.texts - texts_at_warm_up) / measured;
    const double sent = static_cast<double>(controller.frames_sent() - sent_at_warm_up) / measured;
    const double ticks_a_second =
        static_cast<double>(ticks) / std::chrono::duration<double>(Clock::now() - start).count();
    // Two ticks a frame at best; a few frames lost where the full ring had to drop bytes.
    const double floor = std::min(0.9 * ticks_a_second / 2, 0.95 * sent);
    std::printf(
        "text flood, %ld-byte frames at 115200 baud: %.1f frames taken a second of %.1f sent (floor %.1f: "
        "%s), %lu out of order, link closed %lu times (%s), %.1f ticks a second over %.1f s  %s\n",
        letters + 24, taken, sent, floor, ovex::bench::verdict(taken >= floor), tally.out_of_order, closes,
        ovex::bench::verdict(closes == 0 && link.link_state == ovex::link_open), ticks_a_second, measured,
        ovex::bench::load_text().c_str());
    link_port.close_port();
    std::error_code ignored;
    std::filesystem::remove_all(ports, ignored);
    return 0;
}
