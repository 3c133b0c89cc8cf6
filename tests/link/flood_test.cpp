// A controller that sends faster than the terminal takes frames (one in two service ticks), as the program
// meets it: miv-sim's engine on a 115200-baud line, what it has sent by each tick put into the real receive
// ring byte by byte as the port watcher puts it (a full ring drops what it cannot take), and the link
// ticked as the service tick ticks it, its frames going back to the controller.
#include "app/Ini_file.h"
#include "link/komunikace.h"
#include "support/temp_dir.h"
#include "tests/link/fake_port.h"
#include "tests/link/link_fakes.h"
#include "tools/miv_sim/Sim_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ovex::test {
namespace {

using namespace std::chrono_literals;

constexpr int ticks_a_second = 100;

struct Flood_case {
    const char* name;
    sim::Sim_faults faults;
    // Frames the link must take a second, at the least.
    double floor;
};

void PrintTo(const Flood_case& c, std::ostream* out) {
    *out << c.name;
}

class Flood : public testing::TestWithParam<Flood_case> {
protected:
    Flood() : engine_(config(GetParam().faults)) {
        port_.present = {"COM7"};
        port_.on_write = [this](const std::vector<std::uint8_t>& frame) { engine_.receive(frame); };
    }

    static sim::Sim_config config(const sim::Sim_faults& faults) {
        sim::Sim_config config;
        config.text_every = 0s;
        config.faults = faults;
        return config;
    }

    void tick() {
        engine_.advance(10ms);
        for (const std::uint8_t byte : engine_.take_output())
            port_.ring.put(byte);
        link_.link_step();
        if (link_.receive_step()) {
            std::uint8_t frame[300];
            const std::uint32_t length = link_.read_frame(frame);
            if (link_.command_number() == 0)
                note_text(frame, length);
            link_.frame_done();
        }
        const bool open = link_.link_state == link_open;
        closes_ += was_open_ && !open ? 1 : 0;
        was_open_ = open;
    }

    // "flood 0000123 ...": the numbers of the frames taken only go up.
    void note_text(const std::uint8_t* frame, std::uint32_t length) {
        ++texts_;
        ASSERT_GT(length, 21u + 13);
        ASSERT_EQ(std::memcmp(frame + 21, "flood ", 6), 0);
        const unsigned long number = std::strtoul(reinterpret_cast<const char*>(frame + 27), nullptr, 10);
        EXPECT_GT(number, last_number_) << "each frame taken once, in the order sent";
        last_number_ = number;
    }

    Temp_dir dir_;
    Tini_file settings_{settings_file()};
    Fake_port port_;
    Recording_trace trace_;
    Recording_counter counter_;
    komunikace link_{port_, settings_, trace_, counter_};
    sim::Sim_engine engine_;
    unsigned long texts_ = 0;
    unsigned long last_number_ = 0;
    int closes_ = 0;
    bool was_open_ = false;

private:
    std::filesystem::path settings_file() {
        write_file(dir_ / "OVEX.INI", "[com]\ncom=COM7\n");
        return dir_ / "OVEX.INI";
    }
};

TEST_P(Flood, TheLinkKeepsTakingFramesAndStaysOpen) {
    const Flood_case& c = GetParam();
    // The link opens and the ring fills up in the first second; then ten seconds are counted.
    for (int tick = 0; tick < ticks_a_second && !HasFatalFailure(); ++tick)
        this->tick();
    ASSERT_TRUE(was_open_);
    const std::size_t sent_before = engine_.stats().frames_sent;
    const unsigned long texts_before = texts_;
    for (int tick = 0; tick < 10 * ticks_a_second && !HasFatalFailure(); ++tick)
        this->tick();

    const double taken = static_cast<double>(texts_ - texts_before) / 10;
    const double sent = static_cast<double>(engine_.stats().frames_sent - sent_before) / 10;
    EXPECT_GE(taken, c.floor) << "frames taken a second, of " << sent << " sent";
    EXPECT_EQ(closes_, 0) << "the link closed under the flood";
    EXPECT_EQ(port_.stray_reads, 0u);
}

// Frames of 38 to 279 bytes (the longest come slower than the link takes them, 41 a second: all are
// taken); stray bytes before every frame cost a tick a frame to skip them, a damaged frame one more.
INSTANTIATE_TEST_SUITE_P(
    Hostile, Flood,
    testing::Values(Flood_case{"texts_of_14_letters", {.text_flood = 14}, 45},
                    Flood_case{"texts_of_18_letters", {.text_flood = 18}, 45},
                    Flood_case{"texts_of_120_letters", {.text_flood = 120}, 44},
                    Flood_case{"longest_texts", {.text_flood = 255}, 40},
                    Flood_case{"every_fifth_frame_lost", {.drop_every = 5, .text_flood = 18}, 45},
                    Flood_case{"every_fourth_frame_damaged", {.corrupt_every = 4, .text_flood = 18}, 33},
                    Flood_case{"stray_bytes_before_every_frame", {.garbage = 7, .text_flood = 18}, 30}),
    [](const testing::TestParamInfo<Flood_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ovex::test
