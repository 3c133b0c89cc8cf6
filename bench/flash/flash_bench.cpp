// Prints how fast a whole firmware file loads into the image, next to srec_cat reading the same file, and how
// long used_end takes on a full image.
#include "flash/T_flash.h"
#include "log/Message_box.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Silent_box : ovex::Message_box {
    void show(ovex::Message_kind, const std::string& text) override {
        std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    }
};

template <class Work> double median_ms(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

int main() {
    constexpr std::uint32_t start = 0xA000;
    constexpr std::uint32_t size = 0x36000;
    const auto dir =
        std::filesystem::temp_directory_path() / ("ovex-flash-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string bin = (dir / "firmware.bin").string();
    const std::string hex = (dir / "firmware.hex").string();

    std::vector<char> data(size);
    std::mt19937 random(42);
    for (auto& byte : data)
        byte = static_cast<char>(random());
    std::ofstream(bin, std::ios::binary).write(data.data(), size);
    if (!run("srec_cat " + bin + " -binary -offset 0xA000 -o " + hex + " -intel")) {
        std::fprintf(stderr, "srec_cat is needed (Debian package srecord)\n");
        return 1;
    }

    Silent_box box;
    ovex::T_flash flash(box);
    const ovex::T_segment firmware(start, size);
    bool loaded = true;
    const double ours = median_ms(21, [&] {
        flash.clear();
        loaded = loaded && flash.load_file(hex, firmware);
    });
    const std::string peer_command = "srec_cat " + hex + " -intel -o /dev/null -binary";
    bool peer_ok = true;
    const double peer = median_ms(5, [&] { peer_ok = peer_ok && run(peer_command); });

    volatile std::uint32_t sink = 0;
    const double full_scan = median_ms(101, [&] { sink = flash.used_end(0); });
    flash.clear();
    const double empty_scan = median_ms(101, [&] { sink = flash.used_end(start); });

    std::printf("load 0x%X bytes of Intel HEX at 0x%X: %.2f ms (median of 21)\n", size, start, ours);
    std::printf("srec_cat reading the same file:       %.2f ms (median of 5, whole process)\n", peer);
    std::printf("ratio ours / srec_cat:                %.3f (goal <= 0.5)\n", ours / peer);
    std::printf("used_end after the load:              %.3f ms\n", full_scan);
    std::printf("used_end on an erased 1 MiB image:    %.3f ms (goal < 1 ms)\n", empty_scan);
    std::filesystem::remove_all(dir);
    if (!loaded || !peer_ok) {
        std::fprintf(stderr, "a load failed\n");
        return 1;
    }
    return 0;
}
