// How fast a whole firmware file loads into the image, next to srec_cat converting the same file to binary in
// the same run, and how long used_end takes over the whole 1 MiB image.
#include "flash/T_flash.h"
#include "log/Message_box.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// With the size below, the window ends at 0xA000 + 0x36000 - 1 = 0x3FFFF.
constexpr std::uint32_t firmware_start = 0xA000;
constexpr std::uint32_t firmware_size = 0x36000;

struct Silent_box : ovex::Message_box {
    void show(ovex::Message_kind, const std::string& text) override {
        std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    }
};

struct Files {
    // The process id keeps simultaneous runs apart. This member must stay first, because members
    // initialise in declaration order and both paths below are built from it.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ovex-flash-bench-" + std::to_string(getpid()));
    std::string bin = (dir / "firmware.bin").string();
    std::string hex = (dir / "firmware.hex").string();
};

Files& files() {
    static Files instance;
    return instance;
}

bool make_firmware_file() {
    std::filesystem::create_directories(files().dir);
    std::vector<char> data(firmware_size);
    // The fixed seed gives the same bytes on each run, so timings from different runs compare.
    std::mt19937 random(42);
    for (auto& byte : data)
        byte = static_cast<char>(random());
    // The stream is a temporary, destroyed at the end of this statement, so the data is flushed
    // and the file closed before srec_cat reads it.
    std::ofstream(files().bin, std::ios::binary).write(data.data(), firmware_size);
    // The offset is written out as text and has to match firmware_start, or the addresses in the
    // hex file would not match the window that load_firmware asks for.
    const std::string command =
        "srec_cat " + files().bin + " -binary -offset 0xA000 -o " + files().hex + " -intel";
    return std::system(command.c_str()) == 0;
}

void load_firmware(benchmark::State& state) {
    Silent_box box;
    ovex::T_flash flash(box);
    const ovex::T_segment window(firmware_start, firmware_size);
    for (auto _ : state) {
        // Clearing is inside the timed loop, so its cost counts towards the load time.
        flash.clear();
        if (!flash.load_file(files().hex, window))
            state.SkipWithError("the load failed");
    }
    state.SetBytesProcessed(state.iterations() * firmware_size);
}
BENCHMARK(load_firmware)->Unit(benchmark::kMillisecond)->UseRealTime();

void srec_cat_to_binary(benchmark::State& state) {
    // Discarding the output leaves out disk writes, but the time still includes starting the shell
    // and srec_cat.
    const std::string command = "srec_cat " + files().hex + " -intel -o /dev/null -binary";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("srec_cat failed");
    }
    state.SetBytesProcessed(state.iterations() * firmware_size);
}
// The work happens in a child process, which this process's own CPU time would miss, so wall time
// is what gets compared.
BENCHMARK(srec_cat_to_binary)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both ends of the scan: an erased image has no used byte at all, the other one only its very last byte.
void used_end(benchmark::State& state) {
    Silent_box box;
    ovex::T_flash flash(box);
    if (state.range(0) != 0)
        *flash.at(ovex::T_flash::image_size - 1) = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(flash.used_end(firmware_start));
}
BENCHMARK(used_end)->Arg(0)->Arg(1)->ArgName("last_byte_used")->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed after the table.
class Recording_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // The key is the bare function name without arguments or suffixes, which lets main look it
        // up directly. Later runs of the same function overwrite earlier ones, so used_end keeps
        // just its last case. The two benchmarks main reads report milliseconds: 12 becomes 0.012.
        for (const auto& run : runs)
            seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000.0;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!make_firmware_file()) {
        std::fprintf(stderr, "srec_cat is needed (Debian package srecord)\n");
        return 1;
    }
    Recording_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(files().dir);

    const auto ours = reporter.seconds.find("load_firmware");
    const auto peer = reporter.seconds.find("srec_cat_to_binary");
    // A command-line filter can leave either benchmark out, and then no ratio is printed. For
    // example, 6 ms against 15 ms prints 0.400.
    if (ours != reporter.seconds.end() && peer != reporter.seconds.end() && peer->second > 0)
        std::printf("\nload_file / srec_cat: %.3f (goal <= 0.5)\n", ours->second / peer->second);
    return 0;
}
