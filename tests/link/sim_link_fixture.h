#pragma once

#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "tests/link/frames.h"
#include "tests/link/link_events.h"
#include "tests/link/link_fakes.h"
#include "tests/link/recording_link_port.h"
#include "tests/serial/pty_ports.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovex::test {

class Recording_box final : public List_control {
public:
    void clear() override { items.clear(); }
    void add_item(const std::string& text, const std::string&) override { items.push_back(text); }
    void set_selected_index(int index) override { selected = index; }

    std::vector<std::string> items;
    int selected = -1;
};

inline const std::string sim_echo_text = "MIV-SIM 1.0";

// What the simulated controller answers, built here from the frame layout rather than by the engine.
inline Bytes sim_echo_answer() {
    Bytes text(sim_echo_text.begin(), sim_echo_text.end());
    text.push_back(0);
    return make_frame(4, text, sim::default_address);
}

inline Bytes sim_ping_answer() {
    return make_frame(2, {}, sim::default_address);
}

// The link over the program's serial port, facing the simulated controller on a pseudo-terminal published
// as COM7 in a private ports folder. A tick does what the service tick does with the link; after it the
// controller is served until it holds every frame the terminal wrote and its answers are in the receive
// buffer, so each answer is there for the next tick and the tick counts are exact.
class LinkOnSim : public testing::Test {
protected:
    LinkOnSim() : engine_(quiet_config()) {}

    void SetUp() override {
        ASSERT_EQ(pty_.open(ports_.path().string(), "COM7"), sim::Pty_result::ok);
        port_.on_write = [this](const Bytes& frame) { reply_due_ += expected_reply(frame).size(); };
    }

    static sim::Sim_config quiet_config() {
        sim::Sim_config config;
        config.echo_text = sim_echo_text;
        config.text_every = std::chrono::seconds(0); // every byte it sends answers a frame
        return config;
    }

    // Settings as the file holds them before the program starts; empty: no settings file.
    void start(const std::string& settings_text = {}) {
        if (!settings_text.empty())
            write_file(settings_path_, settings_text);
        settings_ = std::make_unique<Tini_file>(settings_path_.string());
        link_ = std::make_unique<komunikace>(port_, *settings_, trace_, counter_);
    }

    // The simulator leaves COM7 and comes back as another port.
    void move_sim_to(const std::string& name) {
        pty_.close();
        ports_.unpublish("COM7");
        ASSERT_EQ(pty_.open(ports_.path().string(), name), sim::Pty_result::ok);
    }

    void tick() {
        note_calls(); // made between ticks
        ++ticks_;
        link_->fill_port_list(box_);
        link_->link_step();
        note_calls();
        if (link_->receive_step()) {
            std::uint8_t frame[300];
            const std::uint32_t length = link_->read_frame(frame);
            events_.push_back({ticks_, "recv " + std::to_string(link_->command_number())});
            link_->trace_frame(frame, length, 1);
            link_->frame_done(); // nothing here is for the main window
        }
        EXPECT_EQ(serial_.is_open(), link_->link_state == link_open) << "tick " << ticks_;
        serve_controller();
    }

    void run_to(int last_tick) {
        while (ticks_ < last_tick && !HasFatalFailure())
            tick();
    }

    std::vector<Event> take_events() {
        note_calls();
        return std::exchange(events_, {});
    }

    // The frames the terminal received, as traced.
    std::vector<Bytes> received_frames() const {
        std::vector<Bytes> frames;
        for (const auto& traced : trace_.frames) {
            if (traced.direction == 1)
                frames.push_back(traced.bytes);
        }
        return frames;
    }

    Ports_dir ports_;
    sim::Sim_engine engine_;
    sim::Sim_pty pty_;
    Temp_dir dir_;
    const std::filesystem::path settings_path_ = dir_ / "OVEX.INI";
    std::unique_ptr<Tini_file> settings_;
    serial serial_;
    Serial_link_port serial_port_{serial_};
    Recording_link_port port_{serial_port_};
    Recording_trace trace_;
    Recording_counter counter_;
    Recording_box box_;
    std::unique_ptr<komunikace> link_;
    int ticks_ = 0;

private:
    Bytes expected_reply(const Bytes& frame) {
        if (engine_.faults().silent)
            return {};
        if (frame[4] == 3)
            return sim_echo_answer();
        if (frame[4] == 1)
            return sim_ping_answer();
        return {};
    }

    void serve_controller() {
        const std::uint32_t wanted =
            serial_.rx_count() + static_cast<std::uint32_t>(std::exchange(reply_due_, 0));
        bool line_ok = true;
        // Ticks here come much faster than every 10 ms: the watcher must also have finished the write, or
        // a keep-alive 50 ticks later could find the hand-over still busy and be refused.
        const bool served = eventually([&] {
            line_ok = pty_.pump(engine_);
            return !line_ok || (engine_.stats().frames_received == port_.frames_written &&
                                serial_.rx_count() >= wanted && serial_.watcher().write_busy.load() == 0);
        });
        ASSERT_TRUE(line_ok) << "the simulator's pseudo-terminal failed";
        ASSERT_TRUE(served) << "tick " << ticks_ << ": the controller took "
                            << engine_.stats().frames_received << " of " << port_.frames_written
                            << " frames; " << serial_.rx_count() << " of " << wanted
                            << " bytes in the receive buffer; write hand-over busy "
                            << int(serial_.watcher().write_busy.load());
    }

    void note_calls() {
        for (auto& call : std::exchange(port_.calls, {}))
            events_.push_back({ticks_, std::move(call)});
    }

    std::vector<Event> events_;
    std::size_t reply_due_ = 0;
};

} // namespace ovex::test
