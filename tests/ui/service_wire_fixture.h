#pragma once

#include "tests/link/link_fakes.h"
#include "tests/serial/pty_ports.h"
#include "tests/sim/wire.h"
#include "tests/ui/shell_fixture.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <functional>
#include <optional>
#include <poll.h>
#include <vector>

namespace ovex::test {

// The program connected to the simulated controller on COM7 of a private ports folder. Once connected the
// test stops ticking, so the only frames on the wire are the ones its clicks send; the controller keeps
// every frame it takes, and that is what the tests compare.
class Service_wire : public Shell_test {
protected:
    Service_wire() : engine(recording_config()) {}

    static sim::Sim_config recording_config() {
        sim::Sim_config config;
        config.text_every = std::chrono::seconds(0);
        config.record_frames = true;
        return config;
    }

    void SetUp() override { ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok); }
    // The program lets go of the port before the controller's line goes away.
    void TearDown() override { end_program(); }

    // The frames go to a recorder unless the terminal window is to show them.
    void connect(bool into_window = false) {
        start("[com]\ncom=COM7\n");
        if (!into_window)
            globals->trace.bind(&trace);
        bool connected = false;
        for (int tick = 0; tick < 2000 && !connected && !HasFatalFailure(); ++tick) {
            form().Timer1Timer();
            serve();
            connected = form().stav_portu->text() == "COM7 open  MIV-SIM 1.0";
        }
        ASSERT_TRUE(connected) << qPrintable(form().stav_portu->text()) << "; the controller took "
                               << engine.stats().frames_received << " frames and sent "
                               << engine.stats().frames_sent << "; " << globals->port.rx_count()
                               << " bytes unread, receive state " << int(globals->link.rx_state);
        ASSERT_TRUE(line_idle());
        engine.take_frames();
    }

    // As the service tick tests serve the controller: what the tick wrote, then up to 2 ms for the line.
    void serve() {
        ASSERT_TRUE(pty.pump(engine));
        pollfd line{pty.fd(), POLLIN, 0};
        ::poll(&line, 1, 2);
        ASSERT_TRUE(pty.pump(engine));
    }

    // The port has finished its last write and the controller has taken the bytes.
    bool line_idle() {
        return eventually([&] { return globals->port.watcher().write_busy.load() == 0; }) && pty.pump(engine);
    }

    // The frames that reached the controller because of the action, once they are all there (or the
    // deadline has passed). Reports nothing itself, so it may run while the output is captured.
    std::vector<Bytes> collect_frames(const std::function<void()>& action, std::size_t expected = 1) {
        engine.take_frames();
        action();
        std::vector<Bytes> frames;
        eventually([&] {
            if (!pty.pump(engine))
                return true;
            for (sim::Frame& frame : engine.take_frames())
                frames.push_back(std::move(frame.bytes));
            return frames.size() >= expected && globals->port.watcher().write_busy.load() == 0;
        });
        return frames;
    }

    std::vector<Bytes> wire_frames_of(const std::function<void()>& action, std::size_t expected = 1) {
        std::vector<Bytes> frames = collect_frames(action, expected);
        EXPECT_GE(frames.size(), expected) << "frames that reached the controller";
        return frames;
    }

    // The one frame a click sends.
    Bytes wire_frame_of(const std::function<void()>& action) {
        const std::vector<Bytes> frames = wire_frames_of(action);
        EXPECT_EQ(frames.size(), 1u);
        return frames.empty() ? Bytes{} : frames.front();
    }

    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

    // Protocol 2 as the user switches it, on the main window.
    void set_protocol2(bool on) {
        if (form().protokol2->isChecked() != on)
            click(form().protokol2);
        ASSERT_EQ(form().protokol2->isChecked(), on);
        ASSERT_EQ(globals->link.protocol2, on ? 1 : 0);
    }

    // The frame as it must look on the wire: the controller's address comes back, and in protocol 2 the
    // sequence byte the link holds now.
    Bytes expected_frame(std::uint8_t command, const Bytes& data) const {
        std::optional<std::uint8_t> sequence;
        if (globals->link.protocol2 == 1)
            sequence = globals->link.sequence;
        return sim::test::wire_frame(command, data, sim::test::sim_address, sequence);
    }

    Ports_dir ports;
    sim::Sim_engine engine;
    sim::Sim_pty pty;
    Recording_trace trace;
};

} // namespace ovex::test
