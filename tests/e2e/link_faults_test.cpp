// The link against a misbehaving simulated controller over a pseudo-terminal, ticks driven by hand and the
// keep-alive running: stray bytes, damaged checksums, a controller that answers only the keep-alives, a
// burst larger than the receive ring and the adapter pulled out and plugged back in. The link must neither
// crash nor hang and must come back by itself.

#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "support/tick_until.h"
#include "tests/link/link_fakes.h"
#include "tests/link/recording_link_port.h"
#include "tests/serial/pty_ports.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ovex::test {
namespace {

constexpr std::uint8_t signal_block_request = 12; // what the service tick asks every 25 ticks
constexpr int poll_period = 25;
const std::string echo_text = "MIV-SIM 1.0";

class Silent_list final : public List_control {
public:
    void clear() override {}
    void add_item(const std::string&, const std::string&) override {}
    void set_selected_index(int) override {}
};

struct Received {
    int tick;
    std::uint8_t command;
};

// The terminal's link on the program's serial port, the controller's engine on a pseudo-terminal published
// as COM7. The settings name COM7, so the link connects by itself. After each tick the line is served until
// it is quiet: the controller has every byte the terminal wrote and the terminal's watcher has read every
// byte the controller sent (into the ring, or dropped when the ring is full).
class LinkFaults : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pty_.open(ports_.path().string(), "COM7"), sim::Pty_result::ok);
        write_file(dir_ / "OVEX.INI", "[com]\ncom=COM7\n");
        settings_ = std::make_unique<Tini_file>((dir_ / "OVEX.INI").string());
        link_ = std::make_unique<komunikace>(port_, *settings_, trace_, counter_);
        // A frame reaches the controller when a live watcher takes it; a busy or dead one drops it.
        port_.on_write = [this](const Bytes&) {
            if (plugged_ && serial_.watcher().running.load() == 1 && serial_.watcher().write_busy.load() == 0)
                ++frames_due_;
        };
        // A frame taken but not yet written when the port closed is dropped by the next open.
        port_.on_open = [this] { frames_due_ = std::min(frames_due_, engine_.stats().frames_received); };
    }

    static sim::Sim_config controller_config() {
        sim::Sim_config config;
        config.echo_text = echo_text;
        config.text_every = std::chrono::seconds(0);
        return config;
    }

    void tick() {
        ++ticks_;
        link_->fill_port_list(box_);
        link_->link_step();
        if (link_->receive_step()) {
            std::uint8_t frame[300];
            const std::uint32_t length = link_->read_frame(frame);
            received_.push_back({ticks_, link_->command_number()});
            link_->trace_frame(frame, length, 1);
            link_->frame_done();
        }
        if (polling_ && link_->link_state == link_open && ticks_ % poll_period == 0)
            link_->send_frame(signal_block_request, nullptr, 0);
        serve_line();
    }

    // Ticks until the condition holds after a tick; false when limit ticks pass first.
    template <class Condition> bool tick_until(Condition condition, int limit) {
        return test::tick_until([this] { tick(); }, condition, limit);
    }

    void run_ticks(int count) {
        for (int i = 0; i < count && !HasFatalFailure(); ++i)
            tick();
    }

    // Up, with the controller's echo text on the status line.
    void connect() {
        // Stray bytes before the answer cost a tick each.
        ASSERT_TRUE(tick_until([this] { return link_->echo() == echo_text; }, 60));
        ASSERT_EQ(link_->port_state_text(), "COM7 open  " + echo_text);
        ASSERT_EQ(count_calls("open 115200"), 1);
    }

    void pull_adapter_out() {
        pty_.close();
        ports_.unpublish("COM7");
        plugged_ = false;
    }

    void plug_adapter_back() {
        ASSERT_EQ(pty_.open(ports_.path().string(), "COM7"), sim::Pty_result::ok);
        plugged_ = true;
        // What the old line still held is gone with it; the new line counts from here.
        line_start_ = taken_by_terminal();
        frames_due_ = engine_.stats().frames_received;
    }

    void wait_for_the_line_to_drain() {
        ASSERT_TRUE(eventually(
            [&] {
                pty_.pump(engine_);
                return !pty_.has_held_output() && pty_.unread_by_terminal() == 0;
            },
            std::chrono::seconds(30)));
    }

    int count_calls(const std::string& call) {
        take_calls();
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
    }
    std::vector<std::string> take_calls() {
        for (auto& call : std::exchange(port_.calls, {}))
            calls_.push_back(std::move(call));
        return calls_;
    }
    std::size_t received_since(int tick) const {
        return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
                                                      [tick](const Received& r) { return r.tick > tick; }));
    }

    Ports_dir ports_;
    sim::Sim_engine engine_{controller_config()};
    sim::Sim_pty pty_;
    Temp_dir dir_;
    std::unique_ptr<Tini_file> settings_;
    serial serial_;
    Serial_link_port serial_port_{serial_};
    Recording_link_port port_{serial_port_};
    Recording_trace trace_;
    Recording_counter counter_;
    Silent_list box_;
    std::unique_ptr<komunikace> link_;
    std::vector<Received> received_;
    bool polling_ = false;
    int ticks_ = 0;

private:
    // Every byte that reached the receive buffer: taken out by the codec, or still there.
    std::uint64_t taken_by_terminal() const { return port_.discarded + serial_.rx_count(); }

    void serve_line() {
        if (!plugged_)
            return;
        bool line_ok = true;
        const bool quiet = eventually(
            [&] {
                line_ok = pty_.pump(engine_);
                const bool all_in = taken_by_terminal() - line_start_ >= pty_.bytes_sent();
                // The next tick's frame would be refused while the watcher still finishes this one. A watcher
                // that ended on the old line's hang-up took its last frame with it.
                const bool watcher_gone = serial_.watcher().running.load() == 0;
                const bool write_done = serial_.watcher().write_busy.load() == 0 || watcher_gone;
                const bool frames_in = engine_.stats().frames_received >= frames_due_ || watcher_gone;
                // With the ring full the count above says nothing; a burst still on its way must not let the
                // ticks run ahead of the line.
                const bool line_read = watcher_gone || pty_.unread_by_terminal() == 0;
                return !line_ok || (write_done && frames_in && line_read && engine_.output_pending() == 0 &&
                                    !pty_.has_held_output() && (all_in || serial_.rx_count() == 1023));
            },
            std::chrono::seconds(30));
        // A full ring drops what comes, so the count starts again from here; bytes still on their way then
        // either drop too or show up as more than was counted.
        if (serial_.rx_count() == 1023 || taken_by_terminal() - line_start_ > pty_.bytes_sent())
            line_start_ = taken_by_terminal() - pty_.bytes_sent();
        ASSERT_TRUE(line_ok) << "the simulator's pseudo-terminal failed";
        ASSERT_TRUE(quiet) << "tick " << ticks_ << ": the line did not go quiet; the controller took "
                           << engine_.stats().frames_received << " of " << frames_due_
                           << " frames, the terminal " << taken_by_terminal() - line_start_ << " of "
                           << pty_.bytes_sent() << " bytes";
    }

    std::vector<std::string> calls_;
    bool plugged_ = true;
    std::size_t frames_due_ = 0;
    std::uint64_t line_start_ = 0;
};

// Stray bytes before every answer cost one tick each while the receiver hunts; as long as they take less
// than a keep-alive period, every answer is found and the link never drops.
class LinkFaultsGarbage : public LinkFaults, public testing::WithParamInterface<unsigned> {};

TEST_P(LinkFaultsGarbage, EveryAnswerIsFoundAndTheLinkStaysUp) {
    engine_.faults().garbage = GetParam();
    connect();
    run_ticks(1000);
    EXPECT_EQ(count_calls("close"), 0);
    EXPECT_EQ(link_->link_state, link_open);
    const std::size_t sent = engine_.stats().frames_sent;
    ASSERT_GE(sent, 8u) << "keep-alives went on";
    ASSERT_TRUE(tick_until([&] { return received_.size() == sent; }, 50))
        << received_.size() << " of " << sent;
    for (const auto& r : received_)
        EXPECT_TRUE(r.command == 2 || r.command == 4) << "tick " << r.tick << ": command " << int(r.command);
}

INSTANTIATE_TEST_SUITE_P(StrayBytes, LinkFaultsGarbage, testing::Values(1u, 22u, 40u));

// Every third answer damaged: the receiver counts it as a candidate and drops it; two good answers in three
// keep the supervision satisfied.
TEST_F(LinkFaults, EveryThirdChecksumCorruptedIsDroppedAndTheLinkStaysUp) {
    engine_.faults().corrupt_every = 3;
    ASSERT_TRUE(tick_until([this] { return link_->echo() == echo_text; }, 10));
    run_ticks(1500);
    ASSERT_TRUE(tick_until([this] { return counter_.shown.size() == engine_.stats().frames_sent; }, 5));

    EXPECT_EQ(count_calls("close"), 0);
    EXPECT_EQ(link_->link_state, link_open);
    const auto& stats = engine_.stats();
    ASSERT_GE(stats.frames_sent, 20u);
    EXPECT_EQ(stats.frames_corrupted, stats.frames_sent / 3);
    EXPECT_EQ(received_.size(), stats.frames_sent - stats.frames_corrupted)
        << "each good answer is taken, no damaged one";
}

// The service's signal requests stay unanswered; only the keep-alive keeps the link up, so keep-alives go
// out every 51 ticks and are answered. A full controller's signal answers leave no keep-alive to send.
struct Controller_case {
    const char* name;
    bool pings_only;
    bool signal_answers;
    bool keep_alives_after_connect;
};

void PrintTo(const Controller_case& c, std::ostream* out) {
    *out << c.name;
}

class LinkFaultsPolling : public LinkFaults, public testing::WithParamInterface<Controller_case> {};

TEST_P(LinkFaultsPolling, TheLinkStaysUpOnTheKeepAliveAlone) {
    const Controller_case& c = GetParam();
    engine_.faults().pings_only = c.pings_only;
    polling_ = true;
    connect();
    take_calls();
    const int connected = ticks_;
    run_ticks(1000);

    EXPECT_EQ(count_calls("close"), 0);
    EXPECT_EQ(link_->port_state_text(), "COM7 open  " + echo_text);
    const int pings = count_calls("send 1");
    if (c.keep_alives_after_connect)
        EXPECT_GE(pings, 1000 / 51 - 1);
    else
        EXPECT_EQ(pings, 0);
    const bool any_signal_answer = std::any_of(received_.begin(), received_.end(), [&](const Received& r) {
        return r.tick > connected && r.command == 13;
    });
    EXPECT_EQ(any_signal_answer, c.signal_answers);
    EXPECT_GE(received_since(connected), c.signal_answers ? 1000u / poll_period - 1 : pings - 1u);
}

INSTANTIATE_TEST_SUITE_P(Controllers, LinkFaultsPolling,
                         testing::Values(Controller_case{"full", false, true, false},
                                         Controller_case{"pings_only", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 64 KiB of noise at once: the watcher keeps reading, the ring keeps its 1023 unread bytes and drops the
// rest, and once the receiver has hunted through them the link is back and stays.
TEST_F(LinkFaults, BurstLargerThanTheRingIsDroppedAndTheLinkRecovers) {
    connect();
    const int before = ticks_;
    const std::size_t sent_before = pty_.bytes_sent();
    ASSERT_TRUE(engine_.burst(64 * 1024));
    tick();
    wait_for_the_line_to_drain();
    EXPECT_EQ(pty_.bytes_sent(), 64u * 1024 + sent_before) << "the watcher read the whole burst";
    EXPECT_EQ(serial_.rx_count(), 1023u) << "the ring filled up and dropped the rest";

    const auto answered = [&] { return link_->link_state == link_open && link_->echo() == echo_text; };
    ASSERT_TRUE(tick_until([&] { return received_since(before) > 0 && answered(); }, 3000))
        << "no valid frame since the burst; " << serial_.rx_count() << " bytes in the ring";
    take_calls();
    const int closes = count_calls("close");
    run_ticks(500);
    EXPECT_EQ(count_calls("close"), closes) << "the link stays up once it is back";
    EXPECT_LT(serial_.rx_count(), 100u);
}

// The adapter pulled out: the watcher sees the hang-up and ends; the supervision closes the port and the
// link tries to open it again every tick. Plugged back in under the same name, the link reopens by itself.
TEST_F(LinkFaults, AdapterPulledOutAndPluggedBackReopensByItself) {
    connect();
    pull_adapter_out();
    ASSERT_TRUE(tick_until([this] { return link_->link_state == link_closed; }, 160))
        << "the supervision closes a dead port";
    ASSERT_TRUE(eventually([this] { return serial_.watcher().running.load() == 0; }));
    const int opens = count_calls("open 115200");
    run_ticks(100);
    EXPECT_EQ(count_calls("open 115200") - opens, 100) << "an open is tried on every tick";
    EXPECT_EQ(link_->link_state, link_closed);
    EXPECT_EQ(link_->port_state_text(), "COM7 close  ");

    plug_adapter_back();
    const int plugged = ticks_;
    ASSERT_TRUE(tick_until([this] { return link_->link_state == link_open; }, 2))
        << "reopened on the next tick";
    ASSERT_TRUE(tick_until([this] { return link_->echo() == echo_text; }, 10));
    EXPECT_EQ(link_->port_state_text(), "COM7 open  " + echo_text);
    const int closes = count_calls("close");
    run_ticks(300);
    EXPECT_EQ(count_calls("close"), closes);
    EXPECT_GE(received_since(plugged), 300u / 51);
}

// Pulled out and back in again and again, without waiting for the supervision each time.
TEST_F(LinkFaults, RepeatedPlugsNeverLeaveTheLinkStuck) {
    connect();
    for (int round = 0; round < 5; ++round) {
        pull_adapter_out();
        run_ticks(20 + 40 * round);
        plug_adapter_back();
        // A port that looks open stays in use until the supervision gives up on it, 150 ticks at most.
        const int plugged = ticks_;
        ASSERT_TRUE(tick_until(
            [&] {
                return link_->link_state == link_open && received_since(plugged) > 0 &&
                       link_->echo() == echo_text;
            },
            200))
            << "round " << round;
    }
}

} // namespace
} // namespace ovex::test
