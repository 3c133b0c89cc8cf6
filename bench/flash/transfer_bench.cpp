// Writes the whole firmware area (0xA000-0x3FFFF, 864 blocks) to miv-sim through the program's own tick
// loop, the main window's 10 ms timer running in the event loop, and verifies it after. Runs once with the
// simulator unthrottled and once with its line throttled to 115200 baud both ways. Prints ticks per block,
// wall time, the mean tick (10 ms when the timer keeps time; more on a loaded machine) and wall time as a
// ratio to the line-rate limit: every byte of the write frames and their acknowledgements at 10 bits a byte.
//   transfer_bench
#include "bench/support/bench_support.h"

#include <QApplication>
#include <QLabel>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that the simulator inherits this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t firmware_start = 0xA000;
// 0x36000 bytes are 864 blocks of 256, ending at 0x3FFFF.
constexpr std::uint32_t firmware_length = 0x36000;
constexpr double bits_per_byte = 10;
constexpr double line_rate = 115200;

// The bytes of the bootloader write frames sent and their acknowledgements received.
class Counting_trace final : public ovex::Frame_trace {
public:
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        // The top bit is masked off, so 0x87 and 0x07 both count as command 7. A frame sent twice
        // is counted twice, which lets writes exceed the number of blocks.
        const int command = frame[4] & 0x7F;
        if ((direction == 0 && command == 7) || (direction == 1 && command == 8))
            bytes += length;
        if (direction == 0 && command == 7)
            ++writes;
    }
    void log_text(std::string_view) override {}

    unsigned long long bytes = 0;
    unsigned long writes = 0;
};

class Printing_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string& text) override {
        std::printf("  box: %s\n", text.c_str());
        // Texts are kept because run_once treats one shown box as a failed run.
        shown.push_back(text);
    }
    std::vector<std::string> shown;
};

class Simulator {
public:
    Simulator(const std::filesystem::path& ports, bool throttle) {
        std::vector<std::string> args{MIV_SIM_PROGRAM, "--ports-dir", ports.string(), "--port",
                                      "COM7",          "--quiet",     "--text-every", "0"};
        if (throttle)
            args.emplace_back("--throttle");
        // These pointers refer to the strings in args, so args must be complete before this point
        // and outlive the spawn call.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified, so failure is
        // recorded as -1 for started() and the destructor.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Simulator() {
        // The check matters because kill with -1 would signal every process this user may signal.
        // Waiting after SIGTERM reaps the child, so one simulator has ended before the next run
        // starts its own.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Runs the event loop until done holds or the limit passes.
bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    // The condition is tested before the deadline, so work that finishes during the last pass
    // still counts as done.
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        // Timer timeouts are delivered inside this call, so ticks advance only while the event
        // loop is being run. The 20 ms bound brings control back to test the condition and the
        // deadline.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct Run {
    bool ok = false;
    unsigned long ticks = 0;
    double seconds = 0;
    unsigned long long bytes = 0;
    unsigned long writes = 0;
    bool verified = false;
};

// An early return leaves ok and verified false, which print shows as FAILED and main turns into a
// non-zero exit code.
Run run_once(const ovex::bench::Bench_folder& folder, bool throttle, int argc, char** argv) {
    Run run;
    // A COM7 entry left by the previous run would satisfy the wait below before the new simulator
    // had published its own.
    std::filesystem::remove(folder.ports() / "COM7");
    Simulator simulator(folder.ports(), throttle);
    if (!simulator.started() || !run_until([&] { return std::filesystem::exists(folder.ports() / "COM7"); },
                                           std::chrono::seconds(10)))
        return run;

    ovex::Global_objects globals(folder.settings().string());
    QApplication application(argc, argv);
    ovex::Program_windows windows(globals);
    ovex::TSDIAppForm& form = windows.SDIAppForm;
    Counting_trace trace;
    Printing_box box;
    globals.trace.bind(&trace);
    globals.box.bind(&box);
    windows.show();
    unsigned long ticks = 0;
    QObject::connect(&form.Timer1, &QTimer::timeout, [&] { ++ticks; });
    // The write must not start until the port is open to the simulator. The match is exact,
    // including the two spaces.
    if (!run_until([&] { return form.stav_portu->text().contains(QStringLiteral("open  MIV-SIM")); },
                   std::chrono::seconds(10)))
        return run;

    globals.service.clear();
    std::uint32_t state = 12345;
    for (std::uint32_t address = firmware_start; address < firmware_start + firmware_length; ++address) {
        // The unsigned arithmetic wraps modulo 2^32, and the fixed start value gives both runs the
        // same image. The top byte is used because the low bits of such a generator repeat
        // quickly; the lowest one merely alternates.
        state = state * 1664525u + 1013904223u;
        *globals.flash.at(address) = static_cast<std::uint8_t>(state >> 24);
    }
    const ovex::T_segment window(firmware_start, firmware_length);
    // Ticks spent connecting are subtracted through this baseline.
    const unsigned long ticks_before = ticks;
    const Clock::time_point start = Clock::now();
    globals.service.mcu_write(window);
    // The box list is read after the wait, so messages raised during the write count. It is not
    // emptied before the verify, so a box shown here makes verified false as well.
    run.ok =
        run_until([&] { return !globals.service.busy(); }, std::chrono::seconds(300)) && box.shown.empty();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.ticks = ticks - ticks_before;
    // Copied before the verify starts, so the figures cover traffic up to the end of the write.
    run.bytes = trace.bytes;
    run.writes = trace.writes;

    globals.service.mcu_verify(window);
    run.verified =
        run_until([&] { return !globals.service.busy(); }, std::chrono::seconds(300)) && box.shown.empty();
    // The local trace and box are destroyed before windows and globals, being declared later, so
    // the bindings go back to the window's own objects first.
    globals.trace.bind(&windows.log_win.frame_trace());
    globals.box.bind(&windows.box);
    return run;
}

void print(const char* name, const Run& run) {
    const double blocks = firmware_length / 256.0;
    // For example, 230400 bytes at 10 bits each over 115200 baud take 20 s, so a write lasting 25
    // s has a ratio of 1.25.
    const double limit = static_cast<double>(run.bytes) * bits_per_byte / line_rate;
    std::printf("%-12s %s  %lu ticks for %.0f blocks (%lu write frames): %.2f ticks/block  wall %.2f s  "
                "tick %.1f ms  line-rate limit %.2f s  ratio %.2f  verify %s\n",
                name, run.ok ? "ok    " : "FAILED", run.ticks, blocks, run.writes,
                static_cast<double>(run.ticks) / blocks, run.seconds,
                run.ticks > 0 ? 1000 * run.seconds / static_cast<double>(run.ticks) : 0.0, limit,
                limit > 0 ? run.seconds / limit : 0.0, run.verified ? "OK" : "FAILED");
}

} // namespace

int main(int argc, char** argv) {
    // The port name in these settings has to match the one the simulator is started with.
    const ovex::bench::Bench_folder folder("ovex-transfer-bench", "[com]\ncom=COM7\n");

    std::printf("Firmware area 0x%X-0x%X written through the 10 ms service tick, then verified\n",
                firmware_start, firmware_start + firmware_length - 1);
    // The runs are strictly sequential: each builds its own QApplication, and Qt permits one at a
    // time.
    const Run free_run = run_once(folder, false, argc, argv);
    print("unthrottled", free_run);
    const Run line_run = run_once(folder, true, argc, argv);
    print("throttled", line_run);
    // The exit code reflects the writes and verifies alone; a slow run still returns 0.
    return free_run.ok && line_run.ok && free_run.verified && line_run.verified ? 0 : 1;
}
