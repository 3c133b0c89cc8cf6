// The transfer bench's firmware write through ovex-flash instead of the window: 864 blocks from 0xA000 to
// miv-sim, unthrottled, or with the simulator's line throttle both ways when "throttled" is given, and with
// the verify that follows the write when "verify" is given. For each pass: ticks per block and, throttled,
// the wall time as a ratio to the line-rate limit (every byte of its frames, the requests and their answers,
// at 10 bits a byte); and the program's CPU time over the whole run. Compare with transfer_bench, whose
// window keeps to its tick.
//   flash_cli_bench [throttled] [verify]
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

// Bytes on the line for a pass: each block's write frame and its acknowledgement, or the read request and
// the answer that carries the block, the same count.
double line_bytes(std::uint32_t length) {
    double bytes = 0;
    for (std::uint32_t done = 0; done < length; done += block_size) {
        const std::uint32_t n = std::min(block_size, length - done);
        bytes += ovex::bench::write_request_bytes - block_size + n + ovex::bench::write_reply_bytes;
    }
    return bytes;
}

bool given(int argc, char** argv, const std::string& word) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == word)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const bool throttled = given(argc, argv, "throttled");
    const bool verify = given(argc, argv, "verify");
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

    std::vector<std::string> flash_args{OVEX_FLASH_PROGRAM, "--port", "COM7", "--json", "--quiet"};
    if (!verify)
        flash_args.emplace_back("--no-verify");
    flash_args.insert(flash_args.end(), {"write", file});
    ovex::test::Child_process flash(flash_args, ovex::test::with_ports(ports, root / "out.json"));
    const bool ended = flash.wait();
    const int code = flash.exit_code(std::chrono::milliseconds(0));
    sim.stop(SIGTERM);
    const std::string json = read_all(root / "out.json");
    std::filesystem::remove_all(root);
    if (!ended || code != 0) {
        std::printf("ovex-flash failed: %s  %s\n", json.c_str(), load_text().c_str());
        return 1;
    }

    const double length = ((firmware_start + firmware_size) | 0xFF) + 0x200 - firmware_start;
    const double limit = line_seconds(line_bytes(static_cast<std::uint32_t>(length)));
    const double run_seconds = field(json, "seconds");
    const double cpu = flash.cpu_seconds();
    std::printf("ovex-flash write%s 0x%X-0x%X, %s, CPU %.3f s in a %.2f s run (%.2f %%)\n",
                verify ? " and verify" : "", firmware_start,
                static_cast<unsigned>(firmware_start + length - 1),
                throttled ? "throttled both ways" : "unthrottled", cpu, run_seconds, 100 * cpu / run_seconds);
    // Each pass's own figures, without loading the file and connecting.
    for (const char* operation : {"write", "verify"}) {
        const std::size_t pass = json.find(std::string("\"operation\":\"") + operation + "\"");
        if (pass == std::string::npos)
            continue;
        const double blocks = field(json, "blocks", pass);
        const double ticks = field(json, "ticks", pass);
        const double seconds = field(json, "seconds", pass);
        // Unthrottled there is no line to compare with, only how fast the program takes what comes.
        if (!throttled) {
            std::printf("unthrottled  %-6s %.0f blocks, %.2f ticks/block, %.2f s (%.3f ms a block)  %s\n",
                        operation, blocks, ticks / blocks, seconds, 1000 * seconds / blocks,
                        load_text().c_str());
            continue;
        }
        std::printf("throttled    %-6s %.0f blocks, %.2f ticks/block, %.2f s = %.2f x the line-rate limit "
                    "%.2f s  %s\n",
                    operation, blocks, ticks / blocks, seconds, seconds / limit, limit, load_text().c_str());
    }
    return 0;
}
