/*
 * Simulates the controller's end of a serial link, with a clock that moves only in advance().
 * Bytes given to receive() go to the parser directly or, when throttled, through inbound_, and
 * each complete frame passes through handle(), which counts, records and logs it, then answer(),
 * which picks the reply. Replies, periodic texts and flood texts all leave through send(), which
 * applies the drop, corrupt and garbage faults before queuing on line_ for take_output(). Once
 * hung_up_ is set, input is ignored and nothing more is queued.
 */
#include "tools/miv_sim/Sim_engine.h"

#include "tools/miv_sim/Sim_service.h"

#include <cstdio>

namespace ovex::sim {

namespace {

constexpr std::size_t text_max = 255; // a text and its zero byte fit any frame
// A flood keeps this much on the line, so the next frame follows the last without a gap.
constexpr std::size_t flood_backlog = 512;

// Cuts the text to text_max bytes before adding the zero, so the result is at most 256 bytes; an
// empty text gives just the zero byte.
std::vector<std::uint8_t> text_data(const std::string& text) {
    std::vector<std::uint8_t> data(
        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), text_max)));
    data.push_back(0);
    return data;
}

// Six digits is a minimum width: a full 32-bit value prints eight, which with the prefix and the
// terminator takes 11 of the 16 bytes.
std::string hex_address(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

// Logs a bootloader request as address+length. The size check must come first, because the record
// is read by fixed offsets. A record starting 00 01 00 00 00 20 00 00 is noted as 0x002000+256.
std::string block_note(std::span<const std::uint8_t> data) {
    if (data.size() < boot_record_header)
        return " (short)";
    const auto le = [&](std::size_t at) {
        // The top byte is widened to unsigned before its shift; as a promoted int, a value of 0x80
        // or more would land in the sign bit.
        return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16) |
               static_cast<std::uint32_t>(data[at + 3]) << 24;
    };
    std::string note = " " + hex_address(le(4)) + "+" + std::to_string(le(0));
    return note;
}

// The status is the third little-endian word of the answer record, bytes 8 to 11, after len and
// address.
std::string status_note(const std::vector<std::uint8_t>& answer) {
    if (answer.size() < boot_record_header)
        return " (short)";
    return " status " + std::to_string(answer[8] | answer[9] << 8 | answer[10] << 16 | answer[11] << 24);
}

std::string framing_note(Framing framing) {
    return framing.protocol2 ? " [p2 seq " + std::to_string(framing.sequence) + "]" : std::string();
}

} // namespace

std::string command_name(std::uint8_t command) {
    switch (command) {
    case cmd_text:
        return "text";
    case cmd_ping:
        return "P_PING";
    case cmd_ping_answer:
        return "P_PING_A";
    case cmd_echo:
        return "P_ECHO";
    case cmd_echo_answer:
        return "P_ECHO_A";
    case cmd_boot_read:
        return "P_BOOTLOADER_READ";
    case cmd_boot_read_answer:
        return "P_BOOTLOADER_READ_A";
    case cmd_boot_write:
        return "P_BOOTLOADER_WRITE";
    case cmd_boot_write_answer:
        return "P_BOOTLOADER_WRITE_A";
    case cmd_block1_write:
        return "signals 1 write";
    case cmd_block1_read:
        return "signals 1 read";
    case cmd_block1_answer:
        return "signals 1";
    case cmd_block2_write:
        return "signals 2 write";
    case cmd_block2_read:
        return "signals 2 read";
    case cmd_block2_answer:
        return "signals 2";
    case cmd_set_clock:
        return "set clock";
    case cmd_sensor_detection:
        return "sensor detection";
    case cmd_wifi:
        return "wifi settings";
    default:
        return "command " + std::to_string(command);
    }
}

// config_ is declared before signals_ and next_text_, so it is already filled when they read from
// it; keep that order in the class. The first own text is due one full interval after start, not
// at time zero.
Sim_engine::Sim_engine(Sim_config config)
    : config_(std::move(config)), signals_(config_.scheme), next_text_(config_.text_every) {
    if (config_.dynamics)
        signals_.enable_dynamics();
}

void Sim_engine::receive(std::span<const std::uint8_t> bytes) {
    if (hung_up_)
        return;
    if (!config_.faults.throttle_receive) {
        parse(bytes);
        return;
    }
    // The bytes join the throttled queue and only those due by now_ are parsed here; advance()
    // delivers the rest as the clock moves.
    if (!inbound_.queue(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), now_, true))
        log("receive queue full, " + std::to_string(bytes.size()) + " bytes lost");
    parse(inbound_.take(now_));
}

void Sim_engine::parse(std::span<const std::uint8_t> bytes) {
    std::vector<Frame> frames;
    parser_.feed(bytes, frames);
    for (const Frame& frame : frames)
        handle(frame);
}

bool Sim_engine::burst(std::size_t count) {
    // After a hang-up the noise is not even generated, so the generator state stays put.
    if (hung_up_ || !line_.queue(garbage(count), now_, config_.faults.throttle)) {
        log("burst of " + std::to_string(count) + " bytes (transmit queue full, lost)");
        return false;
    }
    log("burst of " + std::to_string(count) + " bytes");
    return true;
}

void Sim_engine::advance(std::chrono::microseconds elapsed) {
    // A zero or negative step leaves the clock where it is, so time never runs backwards, but the
    // work below is still done.
    if (elapsed.count() > 0)
        now_ += elapsed;
    signals_.advance(now_);
    if (hung_up_)
        return;
    // This check comes before parsing and sending, so throttled bytes still in inbound_ when the
    // line goes dead are discarded, not answered.
    const auto hang_up = config_.faults.hang_up_after;
    if (hang_up.count() > 0 && now_ >= hang_up) {
        hung_up_ = true;
        line_.clear();
        inbound_.clear();
        parser_.clear();
        log("hang up");
        return;
    }
    parse(inbound_.take(now_));
    if (config_.text_every.count() > 0 && now_ >= next_text_) {
        // The next text is timed from now_, not from the missed deadline, so one long step gives
        // one text. With a 30 s interval, a jump from 0 to 100 s sends one and sets the next for
        // 130 s. Silent mode still moves the deadline.
        next_text_ = now_ + config_.text_every;
        if (!config_.faults.silent)
            send_own_text();
    }
    if (config_.faults.text_flood > 0 && !config_.faults.silent)
        flood();
}

std::vector<std::uint8_t> Sim_engine::take_output() {
    return line_.take(now_);
}

std::vector<std::string> Sim_engine::take_log() {
    std::vector<std::string> taken;
    taken.swap(log_);
    return taken;
}

std::vector<Frame> Sim_engine::take_frames() {
    std::vector<Frame> taken;
    taken.swap(frames_);
    return taken;
}

void Sim_engine::handle(const Frame& frame) {
    ++stats_.frames_received;
    // Recording comes before the checks below, so take_frames() also returns frames that are
    // ignored or left unanswered.
    if (config_.record_frames)
        frames_.push_back(frame);
    const Framing framing{frame.has_sequence(), frame.sequence()};
    std::string line = "<- " + command_name(frame.command()) + framing_note(framing);
    if (frame.command() == cmd_boot_read || frame.command() == cmd_boot_write)
        line += block_note(frame.data());
    if (!frame.well_formed()) {
        log(line + " (no sequence byte, ignored)");
        return;
    }
    // Set before the silent and pings-only checks, so even an unanswered request decides the
    // framing of later own texts, while a malformed frame does not.
    last_protocol2_ = framing.protocol2;
    if (config_.faults.silent) {
        log(line + " (silent)");
        return;
    }
    const bool keep_alive = frame.command() == cmd_ping || frame.command() == cmd_echo;
    if (config_.faults.pings_only && !keep_alive) {
        log(line + " (pings only)");
        return;
    }
    log(line);
    if (!answer(frame, framing))
        log("   not answered");
}

// Replies reuse the request's framing, including its sequence number. False means nothing was
// sent: the command has no answer here, or a bootloader request was shorter than its record.
bool Sim_engine::answer(const Frame& frame, Framing framing) {
    const auto data = frame.data();
    switch (frame.command()) {
    case cmd_ping:
        send(cmd_ping_answer, {}, framing);
        return true;
    case cmd_echo:
        send(cmd_echo_answer, text_data(config_.echo_text), framing, " \"" + config_.echo_text + "\"");
        return true;
    case cmd_block1_read:
    case cmd_block1_write:
        answer_block(1, frame.command() == cmd_block1_write, data, framing);
        return true;
    case cmd_block2_read:
    case cmd_block2_write:
        answer_block(2, frame.command() == cmd_block2_write, data, framing);
        return true;
    case cmd_boot_read:
        if (const auto reply = bootloader_.read(data)) {
            send(cmd_boot_read_answer, *reply, framing, status_note(*reply));
            return true;
        }
        return false;
    case cmd_boot_write:
        if (const auto reply = bootloader_.write(data, config_.faults.bad_write_status)) {
            send(cmd_boot_write_answer, *reply, framing, status_note(*reply));
            return true;
        }
        return false;
    case cmd_set_clock:
        send_text(clock_answer(data), framing);
        return true;
    case cmd_sensor_detection:
        send_text(sensor_detection_answer(data), framing);
        return true;
    case cmd_wifi:
        send_text(wifi_answer(data), framing);
        return true;
    default:
        return false;
    }
}

void Sim_engine::answer_block(int block, bool write, std::span<const std::uint8_t> data, Framing framing) {
    std::string note;
    // The write is applied before the block is read below, so the answer is built after the write
    // has been taken.
    if (write)
        note = " (" + std::to_string(signals_.take_write(block, data)) + " forced)";
    const std::uint8_t command = block == 1 ? cmd_block1_answer : cmd_block2_answer;
    send(command, signals_.block(block, now_), framing, note);
}

void Sim_engine::send_text(const std::string& text, Framing framing) {
    send(cmd_text, text_data(text), framing, " \"" + text.substr(0, text_max) + "\"");
}

void Sim_engine::send_own_text() {
    // The framing is built before the increment, so the first numbered text carries 0; the 8-bit
    // counter wraps from 255 to 0. Texts without a sequence do not use up a number.
    const Framing framing{last_protocol2_, own_sequence_};
    if (last_protocol2_)
        ++own_sequence_;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now_).count();
    send_text("running " + std::to_string(seconds) + " s, scheme " + std::to_string(signals_.scheme()) +
                  ", " + std::to_string(stats_.frames_received) + " frames received",
              framing);
}

// Numbered texts ("flood 0000001 xxx..." cut or padded to the length asked for), so a reader can tell which
// ones it got.
void Sim_engine::flood() {
    const std::size_t letters = std::min<std::size_t>(config_.faults.text_flood, text_max);
    // Tops the queue up to the backlog on each call, and relies on send() throttling the line
    // during a flood so that bytes stay pending.
    while (line_.pending() < flood_backlog) {
        char number[16];
        // The modulo holds the number to seven digits, so the 14-character prefix fits the buffer;
        // 9999999 is followed by 0000000.
        std::snprintf(number, sizeof number, "flood %07u ",
                      static_cast<unsigned>(++flood_number_ % 10000000));
        std::string text(number);
        // With 20 letters the first text is "flood 0000001 xxxxxx"; with 8 it is cut to "flood
        // 00".
        text.resize(letters, 'x');
        send_text(text, Framing{});
    }
}

void Sim_engine::send(std::uint8_t command, std::span<const std::uint8_t> data, Framing framing,
                      std::string note) {
    // The ordinal of this frame among all attempts. Corrupted frames are left out of the sum
    // because they are also counted as sent or lost. With drop_every at 3, frames 3, 6 and 9 are
    // dropped.
    const std::size_t count = stats_.frames_sent + stats_.frames_dropped + stats_.frames_lost + 1;
    std::vector<std::uint8_t> frame = build_frame(command, config_.address, framing, data);
    std::string line = "-> " + command_name(command) + framing_note(framing) + note;
    const auto& faults = config_.faults;
    // Dropping is tested first, so a frame due for both faults is dropped and not counted as
    // corrupted. It draws no noise either.
    if (faults.drop_every > 0 && count % faults.drop_every == 0) {
        ++stats_.frames_dropped;
        log(line + " (dropped)");
        return;
    }
    if (faults.corrupt_every > 0 && count % faults.corrupt_every == 0) {
        // Flipping every bit of the last checksum byte guarantees a mismatch while header and
        // length stay intact.
        frame.back() ^= 0xFF;
        ++stats_.frames_corrupted;
        line += " (bad checksum)";
    }
    // Noise and frame go to the line in a single queue call, so no other frame can come between
    // them.
    std::vector<std::uint8_t> bytes = garbage(faults.garbage);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    // A flood is as fast as the line, and everything else queues behind it.
    if (!line_.queue(std::move(bytes), now_, faults.throttle || faults.text_flood > 0)) {
        ++stats_.frames_lost;
        log(line + " (transmit queue full, lost)");
        return;
    }
    ++stats_.frames_sent;
    log(line);
}

// xorshift: the same noise on every run, so a failure can be replayed.
std::vector<std::uint8_t> Sim_engine::garbage(std::size_t count) {
    std::vector<std::uint8_t> noise(count);
    for (auto& byte : noise) {
        // The state must never be zero, since these shifts and XORs would then yield zero forever;
        // from a nonzero start they cannot reach it. The state carries over between calls, so the
        // sequence of burst and send calls decides which bytes each one gets.
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        byte = static_cast<std::uint8_t>(noise_ >> 24);
    }
    return noise;
}

} // namespace ovex::sim
