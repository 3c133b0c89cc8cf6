// The transfer bench's firmware write through ovex-flash instead of the window: 864 blocks from 0xA000 to
// miv-sim, unthrottled, or with the simulator's line throttle when the first argument is "throttled". Prints
// ticks per block, wall time as a ratio to the line-rate limit (every byte of the write frames and their
// acknowledgements at 10 bits a byte) and the program's CPU time; compare with transfer_bench.
//   flash_cli_bench [throttled]
#include "bench/flash/transfer_floor.h"
#include "bench/support/bench_figures.h"
#include "flash/T_flash.h"
#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t firmware_start = 0xA000;
// The last used byte at 0x3FDFE: with the erased tail ovex-flash adds, the write ends at 0x3FFFE, the same
// 864 blocks as the window's bench writes.
constexpr std::uint32_t firmware_size = 0x3FDFF - firmware_start;
constexpr std::uint32_t block_size = 256;

class Quiet_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string& text) override {
        std::printf("  box: %s\n", text.c_str());
    }
};

// The number after "name": in the summary; -1 when it is not there.
double field(const std::string& json, const std::string& name, std::size_t from = 0) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key, from);
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size());
}

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Bytes on the line for the write: each block's write frame and its acknowledgement.
double line_bytes(std::uint32_t length) {
    double bytes = 0;
    for (std::uint32_t done = 0; done < length; done += block_size) {
        const std::uint32_t n = std::min(block_size, length - done);
        bytes += ovex::bench::write_request_bytes - block_size + n + ovex::bench::write_reply_bytes;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const bool throttled = argc > 1 && std::string(argv[1]) == "throttled";
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ovex-flash-cli-bench-" + std::to_string(::getpid()));
    const std::filesystem::path ports = root / "ports";
    std::filesystem::create_directories(ports);

    Quiet_box box;
    ovex::T_flash image(box);
    std::mt19937 generator(12345);
    for (std::uint32_t address = firmware_start; address < firmware_start + firmware_size; ++address)
        *image.at(address) = static_cast<std::uint8_t>(generator() & 0x7F);
    const std::string file = (root / "fw.s37").string();
    image.save_file(file, ovex::T_segment(firmware_start, firmware_size));

    std::vector<std::string> sim_args{MIV_SIM_PROGRAM, "--ports-dir", ports.string(), "--port",
                                      "COM7",          "--quiet",     "--text-every", "0"};
    if (throttled)
        sim_args.emplace_back("--throttle");
    ovex::test::Child_setup sim_setup;
    sim_setup.output = root / "sim.log";
    ovex::test::Child_process sim(sim_args, sim_setup);
    for (int i = 0; i < 1000 && !std::filesystem::exists(ports / "COM7"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    ovex::test::Child_process flash(
        {OVEX_FLASH_PROGRAM, "--port", "COM7", "--json", "--quiet", "--no-verify", "write", file},
        ovex::test::with_ports(ports, root / "out.json"));
    const bool ended = flash.wait();
    const int code = flash.exit_code(std::chrono::milliseconds(0));
    sim.stop(SIGTERM);
    const std::string json = read_all(root / "out.json");
    std::filesystem::remove_all(root);
    if (!ended || code != 0) {
        std::printf("ovex-flash failed: %s  %s\n", json.c_str(), load_text().c_str());
        return 1;
    }

    // The write pass's own figures, without loading the file and connecting.
    const std::size_t pass = json.find("\"operation\":\"write\"");
    const double blocks = field(json, "blocks", pass);
    const double ticks = field(json, "ticks", pass);
    const double seconds = field(json, "seconds", pass);
    const double run_seconds = field(json, "seconds");
    const double length = ((firmware_start + firmware_size) | 0xFF) + 0x200 - firmware_start;
    const double limit = line_seconds(line_bytes(static_cast<std::uint32_t>(length)));
    const unsigned floor = floor_ticks(write_request_bytes, write_reply_bytes, throttled);
    const double floor_seconds = floor * tick_ms / 1000.0 * blocks;
    const double cpu = flash.cpu_seconds();
    std::printf("ovex-flash write 0x%X-0x%X, %.0f blocks\n", firmware_start,
                static_cast<unsigned>(firmware_start + length - 1), blocks);
    std::printf("%-12s write %.2f ticks/block (floor %u), %.2f s = %.2f x the line-rate limit %.2f s (floor "
                "%.2f x); CPU %.3f s in a %.2f s run (%.2f %%)  %s\n",
                throttled ? "throttled" : "unthrottled", ticks / blocks, floor, seconds, seconds / limit,
                limit, floor_seconds / limit, cpu, run_seconds, 100 * cpu / run_seconds, load_text().c_str());
    return 0;
}
