// The program started again and again against a controller that keeps running, each new start while the
// last run is still ending, as a technician closes the terminal and starts it from the Start menu at once.
// Each run is the core of the program: its serial port, the link manager and the window's signal polling,
// ticked at the program's 10 ms pace. A run that settles opens the port once, has its first echo
// answered and takes both signal blocks, and the run that is ending loses nothing to the new one.
#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "support/tick_until.h"
#include "tests/link/link_fakes.h"
#include "tests/win/flash_run.h"
#include "tests/win/sim_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace ovex {
namespace {

// As the main window polls: block 1 every 50 ticks, block 2 halfway between.
constexpr std::uint16_t block_1_tick = 50;
constexpr std::uint16_t block_2_tick = 25;

// One run of the program, from its start to its end.
class Program_run {
public:
    explicit Program_run(const std::filesystem::path& settings_file)
        : settings_(settings_file), link_(link_port_, settings_, trace_, counter_) {}

    // One service tick: the link manager, one frame taken, and the block requests while the port is open.
    void tick() {
        link_.link_step();
        if (link_.link_state == link_open)
            was_open_ = true;
        else if (was_open_) {
            ++closes;
            was_open_ = false;
        }
        if (link_.receive_step()) {
            const std::uint8_t number = link_.command_number();
            if (number == command::block1_answer)
                ++block_1_replies;
            if (number == command::block2_answer)
                ++block_2_replies;
            link_.frame_done();
        }
        poll();
    }

    bool settled() const {
        return link_.link_state == link_open && !link_.echo().empty() && block_1_replies > 0 &&
               block_2_replies > 0;
    }
    // The block 1 request went out in the last tick: its answer is on the line.
    bool just_asked() const { return poll_tick_ == 0 && link_.link_state == link_open; }
    std::string state() const { return link_.port_state_text() + " / " + link_.port_open_error(); }

    int closes = 0;
    int block_1_replies = 0;
    int block_2_replies = 0;

private:
    void poll() {
        if (link_.link_state != link_open)
            return;
        ++poll_tick_;
        if (poll_tick_ >= block_1_tick) {
            poll_tick_ = 0;
            link_.send_frame(command::block1_read, nullptr, 0);
        } else if (poll_tick_ == block_2_tick) {
            link_.send_frame(command::block2_read, nullptr, 0);
        }
    }

    serial port_;
    Serial_link_port link_port_{port_};
    Tini_file settings_;
    test::Recording_trace trace_;
    test::Recording_counter counter_;
    komunikace link_;
    std::uint16_t poll_tick_ = 1;
    bool was_open_ = false;
};

// The service tick's pace: each tick waits for the next 10 ms step.
class Pace {
public:
    void wait() {
        next_ += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next_);
    }

private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

int rounds_from_environment() {
    const char* text = std::getenv("OVEX_RESTART_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 10;
}

class RestartOnCom7 : public testing::Test {
protected:
    // Ticks a run is given to open the port, hear the controller and take both blocks, counted from the
    // end of the run before it; and the ticks it then has to stay open.
    static constexpr int settle_ticks = 150;
    static constexpr int steady_ticks = 100;
    // The ticks the last run goes on while the next one starts.
    static constexpr int closing_ticks = 30;

    RestartOnCom7() { test::write_file(dir_ / "ovex-terminal.INI", "[com]\ncom=COM7\n"); }
    void SetUp() override { ASSERT_TRUE(peer_.started()) << peer_.why(); }

    std::unique_ptr<Program_run> start() { return std::make_unique<Program_run>(dir_ / "ovex-terminal.INI"); }

    template <class Condition> bool tick_until(Program_run& run, Condition done, int ticks) {
        return test::tick_until(
            [&] {
                pace_.wait();
                run.tick();
            },
            done, ticks);
    }

    test::Sim_peer peer_;
    test::Temp_dir dir_;
    Pace pace_;
};

TEST_F(RestartOnCom7, EveryStartSettlesWhileTheLastRunIsStillEnding) {
    const int rounds = rounds_from_environment();
    std::unique_ptr<Program_run> last = start();
    ASSERT_TRUE(tick_until(
        *last, [&] { return last->settled(); }, settle_ticks))
        << last->state();
    int settled = 0;
    for (int round = 1; round <= rounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        std::unique_ptr<Program_run> next = start();
        // The last run polls on while the next one starts, and ends with a block's answer on the line.
        for (int tick = 0;
             tick < closing_ticks + block_1_tick && (tick < closing_ticks || !last->just_asked()); ++tick) {
            pace_.wait();
            last->tick();
            next->tick();
        }
        EXPECT_EQ(last->closes, 0) << "the ending run lost the controller's bytes";
        last.reset();
        const bool up = tick_until(
            *next, [&] { return next->settled(); }, settle_ticks);
        tick_until(
            *next, [] { return false; }, steady_ticks);
        EXPECT_TRUE(up) << next->state();
        EXPECT_EQ(next->closes, 0) << "the port was closed as silent; " << next->state();
        if (up && next->closes == 0)
            ++settled;
        last = std::move(next);
    }
    EXPECT_EQ(settled, rounds) << settled << " of " << rounds << " starts settled";
    std::printf("%d of %d starts settled\n", settled, rounds);
}

// Another program of ours, started while a run has the port, is told the port is taken, and gets it
// once the run has ended.
TEST_F(RestartOnCom7, AnotherProgramIsKeptOffThePortWhileARunHasIt) {
    std::unique_ptr<Program_run> run = start();
    ASSERT_TRUE(tick_until(
        *run, [&] { return run->settled(); }, settle_ticks))
        << run->state();
    const test::Flash_run refused =
        test::run_flash(L"--port COM7 --json --quiet signals", dir_ / "refused.json");
    EXPECT_EQ(refused.code, 4u) << refused.out.substr(0, 200);
    EXPECT_NE(refused.out.find("another program"), std::string::npos) << refused.out.substr(0, 200);
    tick_until(
        *run, [] { return false; }, 20);
    EXPECT_EQ(run->closes, 0) << "the run lost the controller's bytes";

    run.reset();
    const test::Flash_run taken = test::run_flash(L"--port COM7 --json --quiet signals", dir_ / "taken.json");
    EXPECT_EQ(taken.code, 0u) << taken.out.substr(0, 200);
}

} // namespace
} // namespace ovex
