#pragma once

#include "tools/miv_sim/Frame_parser.h"
#include "tools/miv_sim/Sim_bootloader.h"
#include "tools/miv_sim/Sim_frame.h"
#include "tools/miv_sim/Sim_line.h"
#include "tools/miv_sim/Sim_signals.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ovex::sim {

inline constexpr Sim_address default_address{'M', 'I', 'V', '-', 'S', 'I', 'M',  0,
                                             0,   0,   0,   0,   0,   0,   0x12, 0x34};

// Ways to misbehave on purpose. Every counter counts the frames the controller sends (answers and its own
// text frames), starting at 1; 0 switches the fault off.
struct Sim_faults {
    bool silent = false;                   // take frames, answer nothing
    bool pings_only = false;               // answer the keep-alives (P_PING, P_ECHO) and nothing else
    unsigned drop_every = 0;               // the Nth frame is never sent
    unsigned corrupt_every = 0;            // the Nth frame goes out with a wrong checksum
    unsigned garbage = 0;                  // this many stray bytes before every frame
    bool bad_write_status = false;         // block writes are answered with a failure and not stored
    bool throttle = false;                 // bytes leave at the 115200 line rate
    bool throttle_receive = false;         // the terminal's bytes are taken at the 115200 line rate
    unsigned text_flood = 0;               // own text frames of this many letters back to back, at the line
                                           // rate, for as long as the line is up
    std::chrono::seconds hang_up_after{0}; // the line goes dead this long after start
};

struct Sim_config {
    Sim_address address = default_address;
    std::string echo_text = "MIV-SIM 1.0";
    std::uint16_t scheme = 12;
    std::chrono::seconds text_every{30}; // own text frames; 0: never
    bool record_frames = false;          // keep every frame taken from the terminal for take_frames
    bool dynamics = false;               // a small heating plant drives some signals (Sim_plant)
    Sim_faults faults;
};

struct Sim_stats {
    std::size_t frames_received = 0;
    std::size_t frames_sent = 0; // queued on the line
    std::size_t frames_dropped = 0;
    std::size_t frames_corrupted = 0;
    std::size_t frames_lost = 0; // the transmit queue was full
};

// The controller's side of the link, driven from outside: bytes in, bytes out and a clock that moves only
// when told. Frames are answered the moment they are complete, so with the line unthrottled the answer is
// ready before the terminal's next tick.
class Sim_engine {
public:
    explicit Sim_engine(Sim_config config = {});

    // Bytes the terminal sent.
    void receive(std::span<const std::uint8_t> bytes);
    // Puts count stray bytes on the line at once, as a line disturbance would. False, with nothing sent,
    // when they do not fit the transmit queue.
    bool burst(std::size_t count);
    // Moves the clock on; own text frames and the hang-up happen here.
    void advance(std::chrono::microseconds elapsed);
    // The bytes that have gone out on the line by now.
    std::vector<std::uint8_t> take_output();
    std::size_t output_pending() const { return line_.pending(); }
    // Bytes the terminal sent that a throttled line has not delivered yet.
    std::size_t input_pending() const { return inbound_.pending(); }
    // What happened since the last call, one short line per frame.
    std::vector<std::string> take_log();
    // The frames taken from the terminal since the last call, as they came, when record_frames is set.
    std::vector<Frame> take_frames();

    std::chrono::microseconds now() const { return now_; }
    bool hung_up() const { return hung_up_; }
    const Sim_address& address() const { return config_.address; }
    Sim_faults& faults() { return config_.faults; }
    const Sim_stats& stats() const { return stats_; }
    const Frame_parser::Counts& parser_counts() const { return parser_.counts(); }
    Sim_signals& signals() { return signals_; }
    Sim_bootloader& bootloader() { return bootloader_; }

private:
    void parse(std::span<const std::uint8_t> bytes);
    void handle(const Frame& frame);
    bool answer(const Frame& frame, Framing framing);
    void answer_block(int block, bool write, std::span<const std::uint8_t> data, Framing framing);
    void send(std::uint8_t command, std::span<const std::uint8_t> data, Framing framing,
              std::string note = {});
    void send_text(const std::string& text, Framing framing);
    void send_own_text();
    void flood();
    std::vector<std::uint8_t> garbage(std::size_t count);
    void log(std::string line) { log_.push_back(std::move(line)); }

    Sim_config config_;
    Frame_parser parser_;
    Sim_line line_;
    Sim_line inbound_; // the terminal's side of the line, used when its bytes are throttled
    Sim_signals signals_;
    Sim_bootloader bootloader_;
    Sim_stats stats_;
    std::vector<std::string> log_;
    std::vector<Frame> frames_;
    std::chrono::microseconds now_{};
    std::chrono::microseconds next_text_{};
    bool hung_up_ = false;
    bool last_protocol2_ = false; // own text frames follow the framing the terminal last used
    std::uint8_t own_sequence_ = 0;
    std::uint32_t flood_number_ = 0;
    std::uint32_t noise_ = 0x2545F491; // garbage generator state
};

// The name a command is logged with.
std::string command_name(std::uint8_t command);

} // namespace ovex::sim
