// How fast a whole firmware file loads into the image, process against process: image_load (our load, as
// a firmware write does it before the wire) beside srec_cat converting the same file to binary, each
// started directly (no shell in between) and waited for, for an Intel HEX file and an S-record file of the
// same 216 KiB. Also our load inside a warm loop, without the process around it, and how long used_end
// takes over the whole 1 MiB image. Ends with one line a format: the ratio of the two processes beside its
// goal, with the machine's load.
#include "bench/support/bench_figures.h"
#include "flash/T_flash.h"
#include "log/Message_box.h"
#include "support/child_process.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t firmware_start = 0xA000;
constexpr std::uint32_t firmware_size = 0x36000;
constexpr double goal_ratio = 0.5;

struct Silent_box : ovex::Message_box {
    void show(ovex::Message_kind, const std::string& text) override {
        std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    }
};

// A file format: its name in the figures, srec_cat's name for it, the file's extension and what srec_cat is
// told beside the data when it writes the file (an S-record file ends with its start address, as a
// compiler's does; without it srec_cat warns on reading).
struct Format {
    const char* name;
    const char* srec_cat_name;
    const char* extension;
    std::vector<std::string> extra;
};
const Format formats[] = {{"intel_hex", "-intel", ".hex", {}},
                          {"s_record", "-motorola", ".s28", {"-execution-start-address=0xA000"}}};

struct Files {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ovex-flash-bench-" + std::to_string(getpid()));
    std::string bin = (dir / "firmware.bin").string();
    std::string srec_cat;

    std::string file(const Format& format) const { return (dir / "firmware").string() + format.extension; }
};

Files& files() {
    static Files instance;
    return instance;
}

// The program's path from PATH, as a shell would find it; empty when it is not there.
std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

int run(const std::vector<std::string>& argv) {
    ovex::test::Child_process process(argv);
    return process.started() ? process.exit_code(std::chrono::seconds(60)) : -1;
}

bool make_firmware_files() {
    files().srec_cat = on_path("srec_cat");
    if (files().srec_cat.empty())
        return false;
    std::filesystem::create_directories(files().dir);
    std::vector<char> data(firmware_size);
    std::mt19937 random(42);
    for (auto& byte : data)
        byte = static_cast<char>(random());
    std::ofstream(files().bin, std::ios::binary).write(data.data(), firmware_size);
    for (const Format& format : formats) {
        std::vector<std::string> make{files().srec_cat, files().bin, "-binary", "-offset", "0xA000"};
        make.insert(make.end(), format.extra.begin(), format.extra.end());
        make.insert(make.end(), {"-o", files().file(format), format.srec_cat_name});
        if (run(make) != 0 || run({IMAGE_LOAD_PROGRAM, files().file(format)}) != 0)
            return false;
    }
    return true;
}

void image_load_process(benchmark::State& state, const Format& format) {
    for (auto _ : state) {
        if (run({IMAGE_LOAD_PROGRAM, files().file(format)}) != 0)
            state.SkipWithError("image_load failed");
    }
    state.SetBytesProcessed(state.iterations() * firmware_size);
}

void srec_cat_process(benchmark::State& state, const Format& format) {
    for (auto _ : state) {
        if (run({files().srec_cat, files().file(format), format.srec_cat_name, "-o", "/dev/null",
                 "-binary"}) != 0)
            state.SkipWithError("srec_cat failed");
    }
    state.SetBytesProcessed(state.iterations() * firmware_size);
}

void load_in_a_warm_loop(benchmark::State& state, const Format& format) {
    Silent_box box;
    ovex::T_flash flash(box);
    const ovex::T_segment window(firmware_start, firmware_size);
    for (auto _ : state) {
        flash.clear();
        if (!flash.load_file(files().file(format), window))
            state.SkipWithError("the load failed");
    }
    state.SetBytesProcessed(state.iterations() * firmware_size);
}

// Both ends of the scan: an erased image has no used byte at all, the other one only its very last byte.
void used_end(benchmark::State& state) {
    Silent_box box;
    ovex::T_flash flash(box);
    if (state.range(0) != 0)
        *flash.at(ovex::T_flash::image_size - 1) = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(flash.used_end(firmware_start));
}

void register_benchmarks() {
    for (const Format& format : formats) {
        const std::string name = format.name;
        benchmark::RegisterBenchmark(("image_load_process/" + name).c_str(), image_load_process, format)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("srec_cat_process/" + name).c_str(), srec_cat_process, format)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("load_in_a_warm_loop/" + name).c_str(), load_in_a_warm_loop, format)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("used_end", used_end)
        ->Arg(0)
        ->Arg(1)
        ->ArgName("last_byte_used")
        ->Unit(benchmark::kMicrosecond);
}

// Keeps each run's time per iteration so the ratios can be printed after the table.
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
    if (!make_firmware_files()) {
        std::fprintf(stderr,
                     "flash_bench: srec_cat (Debian package srecord) could not make a firmware file that "
                     "image_load reads\n");
        return 1;
    }
    register_benchmarks();
    Recording_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(files().dir);

    std::printf("\n");
    bool met = true;
    for (const Format& format : formats) {
        const auto ours = reporter.seconds.find(std::string("image_load_process/") + format.name);
        const auto peer = reporter.seconds.find(std::string("srec_cat_process/") + format.name);
        if (ours == reporter.seconds.end() || peer == reporter.seconds.end() || peer->second <= 0)
            continue;
        const double ratio = ours->second / peer->second;
        met = met && ratio <= goal_ratio;
        std::printf(
            "%-9s image_load process %.2f ms / srec_cat process %.2f ms: %.3f (goal <= %.1f: %s)  %s\n",
            format.name, ours->second * 1000, peer->second * 1000, ratio, goal_ratio,
            ovex::bench::verdict(ratio <= goal_ratio), ovex::bench::load_text().c_str());
    }
    return met ? 0 : 2;
}
