// The transfer bench's firmware write through ovex-flash instead of the window: 864 blocks from 0xA000 to
// miv-sim, unthrottled, or with the simulator's line throttle when the first argument is "throttled". Prints
// ticks per block, wall time as a ratio to the line-rate limit (every byte of the write frames and their
// acknowledgements at 10 bits a byte) and the program's CPU time; compare with transfer_bench.
//   flash_cli_bench [throttled]
#include "flash/T_flash.h"
#include "link/Frame_format.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint32_t firmware_start = 0xA000;
// The last used byte at 0x3FDFE: with the erased tail ovex-flash adds, the write ends at 0x3FFFE, the same
// 864 blocks as the window's bench writes.
constexpr std::uint32_t firmware_size = 0x3FDFF - firmware_start;
constexpr std::uint32_t block_size = 256;
constexpr std::uint32_t record_header = 12;
constexpr double bits_per_byte = 10;
constexpr double line_rate = 115200;

class Quiet_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string& text) override {
        std::printf("  box: %s\n", text.c_str());
    }
};

pid_t spawn(std::vector<std::string> args, const std::string& out,
            const std::vector<std::string>& extra_env) {
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extra_env);
    for (char** item = environ; *item != nullptr; ++item)
        env.emplace_back(*item);
    std::vector<char*> envp;
    for (auto& item : env)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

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
        bytes += 2.0 * (ovex::frame::overhead + record_header) + n;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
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
    const pid_t sim = spawn(sim_args, (root / "sim.log").string(), {});
    for (int i = 0; i < 1000 && !std::filesystem::exists(ports / "COM7"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const pid_t flash =
        spawn({OVEX_FLASH_PROGRAM, "--port", "COM7", "--json", "--quiet", "--no-verify", "write", file},
              (root / "out.json").string(), {"OVEX_PORTS_DIR=" + ports.string()});
    int status = 0;
    rusage usage{};
    const bool ended = flash > 0 && ::wait4(flash, &status, 0, &usage) == flash;
    if (sim > 0) {
        ::kill(sim, SIGTERM);
        ::waitpid(sim, nullptr, 0);
    }
    const std::string json = read_all(root / "out.json");
    std::filesystem::remove_all(root);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("ovex-flash failed: %s\n", json.c_str());
        return 1;
    }

    // The write pass's own figures, without loading the file and connecting.
    const std::size_t pass = json.find("\"operation\":\"write\"");
    const double blocks = field(json, "blocks", pass);
    const double ticks = field(json, "ticks", pass);
    const double seconds = field(json, "seconds", pass);
    const double run_seconds = field(json, "seconds");
    const double length = ((firmware_start + firmware_size) | 0xFF) + 0x200 - firmware_start;
    const double limit = line_bytes(static_cast<std::uint32_t>(length)) * bits_per_byte / line_rate;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("ovex-flash write 0x%X-0x%X, %s\n", firmware_start,
                static_cast<unsigned>(firmware_start + length - 1), throttled ? "throttled" : "unthrottled");
    std::printf("%-12s %.0f ticks for %.0f blocks: %.2f ticks/block  wall %.2f s  line-rate limit %.2f s  "
                "ratio %.2f  CPU %.3f s in a %.2f s run (%.2f %%)\n",
                throttled ? "throttled" : "unthrottled", ticks, blocks, ticks / blocks, seconds, limit,
                seconds / limit, cpu, run_seconds, 100 * cpu / run_seconds);
    return 0;
}
