#pragma once

#include "link/Frame_counter.h"
#include "link/Frame_trace.h"
#include "link/Link_port.h"
#include "link/Link_settings.h"
#include "link/Protocol.h"
#include "serial/List_control.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovex {

// The link to the controller. One half is the frame codec: it builds and sends frames, recognises frames in
// the receive buffer and lets the rest of the program read the current one where it lies. The other half,
// the link manager, opens the port, keeps the controller talking and closes the port when it falls silent.
class komunikace {
public:
    static constexpr std::uint32_t send_buffer_size = 1024;
    static constexpr std::uint32_t echo_text_size = 256;

    // Everything handed in must outlive the link.
    komunikace(Link_port& port, Link_settings& settings, Frame_trace& trace, Frame_counter& counter);
    // For the program, whose settings store is built after the link: bind_settings before the first step.
    // Until then the link reads the defaults and remembers nothing.
    komunikace(Link_port& port, Frame_trace& trace, Frame_counter& counter);
    void bind_settings(Link_settings& settings) { settings_ = &settings; }
    komunikace(const komunikace&) = delete;
    komunikace& operator=(const komunikace&) = delete;

    // Builds one frame in the current framing, writes it and traces it as sent. False, with nothing sent
    // or traced, only when the frame would not fit the send buffer.
    bool send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length);
    // One transition of the receive state machine; true while a complete frame is ready.
    bool receive_step();
    // Unread bytes the next transition needs before it can move on: a frame's least length while hunting, the
    // whole frame once its length is known; 0 while a frame is ready.
    std::uint32_t receive_wants() const;
    // Bytes received and not yet taken.
    std::uint32_t receive_unread() const { return port_.rx_count(); }
    // Copies the ready frame into buffer (300 bytes or more) and gives its length; 0 when none is ready.
    std::uint32_t read_frame(std::uint8_t* buffer) const;
    std::uint32_t data_length() const;
    // Copies data bytes of the ready frame from offset on; bytes the frame does not carry are not copied.
    void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const;
    std::uint8_t command_number() const;
    bool has_sequence() const;
    void frame_done();
    std::uint8_t set_protocol2(std::uint8_t value);
    // direction: 0 sent, 1 received.
    void trace_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction);
    // echo_text up to its first zero byte.
    std::string_view echo() const;

    // One step of the link manager, first thing in every service tick.
    void link_step();
    void load_port_settings();
    void select_port(const std::string& name, std::uint32_t baud_rate);
    std::string port_state_text() const;
    // Why the port did not open, for the status line's tool-tip; empty when it did.
    std::string port_open_error() const;
    bool is_open() const;
    // Open, but its device hung up or went away; the link closes it once the controller has been silent
    // for its three keep-alive periods.
    bool port_lost() const;
    void fill_port_list(List_control& box);

    // Shared with the link manager, in declaration order.
    std::uint32_t rx_length = 0;
    std::uint8_t rx_command = 0;
    std::uint8_t rx_state = rx_hunting;
    std::uint8_t link_state = link_closed;
    std::uint8_t connect_request = 0;
    std::uint32_t keepalive_countdown = 0;
    std::uint8_t answer_credit = 0;
    std::array<std::uint8_t, echo_text_size> echo_text{};
    std::array<std::uint8_t, 16> address{};
    std::string port_name;
    std::uint32_t baud = 115200;
    std::uint8_t protocol2 = 0;
    std::uint8_t sequence = 0;

    // Candidate frames checked so far, shown in the `test` box; wraps from 255 to 0.
    std::uint8_t frames_seen = 0;
    // Opens of the port by the link manager since the start, so that a transfer can tell how often the port
    // was reopened under it.
    std::uint32_t port_opens = 0;

private:
    void hunt(std::uint32_t count);
    void skip_to_candidate(std::uint32_t count);
    bool header_candidate(std::uint32_t at, std::uint32_t count) const;
    void check(std::uint32_t count);
    void show_frames_seen();
    std::uint16_t received_checksum() const;
    std::uint16_t computed_checksum() const;
    void take_valid_frame();
    std::uint32_t peek_length() const;
    void closed_step();
    void open_step();

    Link_port& port_;
    Link_settings* settings_ = nullptr;
    Frame_trace& trace_;
    Frame_counter& counter_;
};

} // namespace ovex
