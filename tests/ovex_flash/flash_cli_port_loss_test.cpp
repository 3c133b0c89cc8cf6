// ovex-flash when the adapter is pulled out under a transfer: the program runs in a thread of its own while
// this one plays the controller on a pseudo-terminal published as COM7, hangs its line up as a pulled USB
// adapter does and publishes a new one under the same name as the adapter plugged back in.
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "tests/flash/run_tool.h"
#include "tests/serial/pty_ports.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"
#include "tools/ovex_flash/Flash_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <random>
#include <thread>

namespace ovex::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t firmware_start = 0xA000;

class Flash_port_loss : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok);
        firmware.resize(0x8000);
        std::mt19937 generator(11);
        for (auto& byte : firmware)
            byte = static_cast<std::uint8_t>(generator() & 0x7F);
        const std::string binary = (dir / "fw.bin").string();
        write_file(binary, std::string(firmware.begin(), firmware.end()));
        file = (dir / "fw.hex").string();
        ASSERT_EQ(run_tool({"srec_cat", binary, "-binary", "-offset", "0xA000", "-o", file, "-intel"}), 0);
    }

    void TearDown() override {
        if (program.joinable())
            program.join();
    }

    // Starts the write in its own thread; its words go to err.txt.
    void start_write() {
        err = std::fopen((dir / "err.txt").c_str(), "w");
        ASSERT_NE(err, nullptr);
        options.command = flash_cli::Command::write;
        options.file = file;
        options.port = "COM7";
        options.json = true;
        program = std::thread([this] {
            {
                flash_cli::Flash_command command(options, err, false);
                code = command.run();
                summary = command.summary();
            }
            std::fclose(err);
            ended = true;
        });
    }

    // Plays the controller until the condition holds or the program has ended.
    bool serve_until(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto last = std::chrono::steady_clock::now();
        while (!condition()) {
            if (ended || std::chrono::steady_clock::now() > deadline)
                return condition();
            if (pty.fd() >= 0) {
                if (!pty.pump(engine))
                    return false;
                const auto now = std::chrono::steady_clock::now();
                engine.advance(std::chrono::duration_cast<std::chrono::microseconds>(now - last));
                last = now;
                pollfd line{pty.fd(), POLLIN, 0};
                ::poll(&line, 1, 1);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return true;
    }

    bool controller_holds(std::uint32_t count) {
        const auto memory = engine.bootloader().memory();
        return std::equal(firmware.begin(), firmware.begin() + count, memory.begin() + firmware_start);
    }

    std::string said() const { return read_file(dir / "err.txt"); }

    Temp_dir dir;
    Ports_dir ports;
    sim::Sim_engine engine{[] {
        sim::Sim_config config;
        config.text_every = 0s;
        return config;
    }()};
    sim::Sim_pty pty;
    std::vector<std::uint8_t> firmware;
    std::string file;
    flash_cli::Flash_options options;
    std::FILE* err = nullptr;
    std::thread program;
    std::atomic<bool> ended{false};
    int code = -1;
    std::string summary;
};

// Told on the tick the port went, while the transfer still waits out its time-outs for it; plugged back in
// time, the write goes on, and its end says how often the port was lost and reopened.
TEST_F(Flash_port_loss, APulledPortIsToldAtOnceAndOneBackInTimeLetsTheWriteFinishAndSaySo) {
    start_write();
    ASSERT_TRUE(serve_until([&] { return controller_holds(0x1000); })) << said();
    pty.close();
    ASSERT_TRUE(serve_until([&] { return said().find("was lost at") != std::string::npos; })) << said();
    EXPECT_FALSE(ended) << "told before the end";
    EXPECT_NE(said().find("ovex-flash: write: the port COM7 was lost at 0x0000"), std::string::npos)
        << said();
    EXPECT_NE(said().find("; waiting for it to come back\n"), std::string::npos) << said();

    ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok);
    ASSERT_TRUE(serve_until([&] { return bool(ended); }, 60s));
    program.join();
    EXPECT_EQ(code, 0) << said();
    EXPECT_TRUE(controller_holds(static_cast<std::uint32_t>(firmware.size())));
    EXPECT_NE(said().find("ovex-flash: COM7 reopened and the controller answers: the write goes on\n"),
              std::string::npos)
        << said();
    EXPECT_NE(said().find(": ok, "), std::string::npos) << said();
    EXPECT_NE(said().find(" s, port lost and reopened 1 time\n"), std::string::npos) << said();
    EXPECT_NE(summary.find("\"reconnects\":1,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"result\":\"ok\""), std::string::npos) << summary;
}

// Not back: the loss is told at once, the abort comes after the time-outs and blames the port.
TEST_F(Flash_port_loss, APortThatStaysAwayIsToldAtOnceAndTheAbortFollowsAfterTheTimeOuts) {
    start_write();
    ASSERT_TRUE(serve_until([&] { return controller_holds(0x1000); })) << said();
    pty.close();
    ASSERT_TRUE(serve_until([&] { return said().find("was lost at") != std::string::npos; })) << said();
    EXPECT_FALSE(ended) << "told before the end";
    ASSERT_TRUE(serve_until([&] { return bool(ended); }, 60s));
    program.join();
    EXPECT_EQ(code, 2) << said();
    const std::string words = said();
    const std::size_t lost = words.find("was lost at");
    const std::size_t aborted = words.find("write aborted at 0x");
    ASSERT_NE(aborted, std::string::npos) << words;
    EXPECT_LT(lost, aborted) << words;
    EXPECT_NE(words.find("%): the port COM7 was lost\n", aborted), std::string::npos) << words;
    EXPECT_EQ(words.find("reopened"), std::string::npos) << words;
    EXPECT_NE(summary.find("\"reconnects\":0,"), std::string::npos) << summary;
}

} // namespace
} // namespace ovex::test
