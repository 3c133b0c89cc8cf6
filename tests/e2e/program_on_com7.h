#pragma once

#include "link/Frame_format.h"
#include "signals/Signal_catalogue.h"
#include "signals/T_signal.h"
#include "support/recording_message_box.h"
#include "support/tick_until.h"
#include "tests/flash/run_tool.h"
#include "tests/serial/pty_ports.h"
#include "tests/ui/shell_fixture.h"
#include "tools/miv_sim/Sim_engine.h"
#include "tools/miv_sim/Sim_pty.h"

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace ovex::test {

// The periodic signal exchanges: a read or a write of the forced values, and the controller's reply.
constexpr std::uint8_t block_1_write = 11;
constexpr std::uint8_t block_1_read = 12;
constexpr std::uint8_t block_1_reply = 13;
constexpr std::uint8_t block_2_write = 18;
constexpr std::uint8_t block_2_read = 19;
constexpr std::uint8_t block_2_reply = 20;

inline bool is_signal_request(std::uint8_t command) {
    return command == block_1_read || command == block_1_write || command == block_2_read ||
           command == block_2_write;
}

struct Request {
    int tick;
    std::uint8_t command;
    std::uint32_t data_length;
    bool operator==(const Request&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Request& request) {
    return out << "{tick " << request.tick << ", command " << int(request.command) << ", "
               << request.data_length << " bytes}";
}

// The signal requests sent and the replies received, with the tick in which they were traced.
class Tick_trace final : public Frame_trace {
public:
    explicit Tick_trace(const int& tick) : tick_(tick) {}

    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction, std::string_view,
                   std::string_view) override {
        const std::uint8_t command = frame[4] & 0x7F;
        if (direction == 0 && is_signal_request(command))
            requests.push_back({tick_, command, length - frame::overhead});
        if (direction == 1 && (command == block_1_reply || command == block_2_reply))
            replies.push_back(
                {tick_, command,
                 Bytes(frame + frame::data_offset(frame[4]), frame + length - frame::checksum_size)});
    }
    void log_text(std::string_view) override {}

    struct Reply {
        int tick;
        std::uint8_t command;
        Bytes data;
    };
    std::vector<Request> requests;
    std::vector<Reply> replies;

    std::size_t replies_since(int tick) const {
        return static_cast<std::size_t>(std::count_if(
            replies.begin(), replies.end(), [tick](const Reply& reply) { return reply.tick > tick; }));
    }

private:
    const int& tick_;
};

constexpr std::uint32_t firmware_start = 0xA000;

// Firmware bytes that differ from address to address and hold no run of erased bytes at the end.
inline Bytes firmware_bytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::uint32_t state = 0x9E3779B9u ^ seed;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    bytes.back() = 0x5A;
    return bytes;
}

// The program's objects and windows against miv-sim's engine on a pseudo-terminal published as COM7 in a
// private ports folder. The timer is stopped: ticks are called by hand, and after each one the controller is
// served while its line is up. The main window serves the live signals itself unless a test hands the
// program a signal service before the start.
class Program_on_com7 : public Shell_test {
protected:
    explicit Program_on_com7(const sim::Sim_config& config = quiet_config()) : engine(config) {
        signal_service.reset();
    }

    // No text lines from the controller between its frames.
    static sim::Sim_config quiet_config() {
        sim::Sim_config config;
        config.text_every = std::chrono::seconds(0);
        return config;
    }

    void SetUp() override { ASSERT_EQ(pty.open(ports.path().string(), "COM7"), sim::Pty_result::ok); }
    // The program lets go of the port before the controller's line goes away.
    void TearDown() override { end_program(); }

    // The main window shown, frames traced into trace, boxes recorded and every file dialog answering
    // chosen_file.
    void start_shown(Frame_trace& trace, const std::string& settings_text = "[com]\ncom=COM7\n") {
        start(settings_text);
        globals->trace.bind(&trace);
        globals->box.bind(&box);
        form().set_dialog_runner([this](QFileDialog&) { return std::optional<QString>(chosen_file); });
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    // Started shown on COM7, and ticked until the controller has answered the echo.
    void connect_shown(Frame_trace& trace) {
        start_shown(trace);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tick_until([&] { return connected(); })) << qPrintable(status());
    }

    QString status() { return form().stav_portu->text(); }
    bool connected() { return status() == "COM7 open  MIV-SIM 1.0"; }
    bool busy() { return globals->service.busy(); }

    void tick() {
        ++ticks;
        form().Timer1Timer();
        serve();
    }

    // Gives the controller what the terminal wrote and the terminal what the controller answered, 10 ms of
    // the controller's clock a tick. A write still under way when the next tick sends would be refused by
    // the port; a watcher that ended on a hang-up took its write with it. A line hung up has nobody to serve.
    void serve() {
        Tserial_event& watcher = globals->port.watcher();
        ASSERT_TRUE(
            eventually([&] { return watcher.write_busy.load() == 0 || watcher.running.load() == 0; }));
        if (pty.fd() < 0)
            return;
        ASSERT_TRUE(pty.pump(engine));
        engine.advance(std::chrono::milliseconds(10));
        pollfd line{pty.fd(), POLLIN, 0};
        ::poll(&line, 1, 2);
        ASSERT_TRUE(pty.pump(engine));
    }

    bool tick_until(const std::function<bool()>& done, int max_ticks = 3000) {
        return test::tick_until([this] { tick(); }, done, max_ticks);
    }

    void run_to(int last_tick) {
        while (ticks < last_tick && !HasFatalFailure())
            tick();
    }

    void run_ticks(int count) { run_to(ticks + count); }

    // Puts a frame on the line as the controller would and waits until it is all in the receive buffer.
    void controller_sends(const Bytes& frame) {
        const std::uint32_t before = globals->port.rx_count();
        ASSERT_EQ(::write(pty.fd(), frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        ASSERT_TRUE(eventually([&] { return globals->port.rx_count() == before + frame.size(); }));
    }

    // A firmware file made by srec_cat from bytes placed at firmware_start.
    std::string firmware_file(const Bytes& bytes, const std::vector<std::string>& format = {"-intel"},
                              const std::string& name = "fw.hex") {
        const std::string binary = (dir / "firmware.bin").string();
        write_file(binary, std::string(bytes.begin(), bytes.end()));
        const std::string file = (dir / name).string();
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%X", firmware_start);
        std::vector<std::string> tool{"srec_cat", binary, "-binary", "-offset", offset, "-o", file};
        tool.insert(tool.end(), format.begin(), format.end());
        EXPECT_EQ(run_tool(tool), 0);
        return file;
    }

    // Holds the record forced in the controller, as an earlier visit left it.
    void left_forced(int signal, std::int16_t value) {
        T_signal held;
        held.set_kind(signal_catalogue()[static_cast<std::size_t>(signal)].kind);
        held.set_state(state_ok);
        held.set_value(value);
        held.set_force(1);
        const int block = signal < 59 ? 1 : 2;
        std::vector<std::uint8_t> data = engine.signals().block(block, engine.now());
        std::memcpy(data.data() + 4 * (signal - block_first(block)), held.bytes(), 4);
        ASSERT_GE(engine.signals().take_write(block, data), 1);
    }

    Bytes controller_bytes(std::uint32_t address, std::size_t count) {
        const auto memory = engine.bootloader().memory();
        return Bytes(memory.begin() + address, memory.begin() + address + static_cast<std::ptrdiff_t>(count));
    }

    Ports_dir ports;
    sim::Sim_engine engine;
    sim::Sim_pty pty;
    int ticks = 0;
    Recording_message_box box;
    QString chosen_file;
};

} // namespace ovex::test
