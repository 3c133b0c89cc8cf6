#pragma once

#include <cstdint>

namespace ovex {

// Command numbers, bits 0 to 6 of a frame's command byte. Unscoped, so they pass where a command byte goes.
namespace command {
enum Number : std::uint8_t {
    text = 0,
    ping = 1,
    ping_answer = 2,
    echo = 3,
    echo_answer = 4,
    bootloader_read = 5,
    bootloader_read_answer = 6,
    bootloader_write = 7,
    bootloader_write_answer = 8,
    reset = 9,
    none = 10,
    block1_write = 11,
    block1_read = 12,
    block1_answer = 13,
    block2_write = 18,
    block2_read = 19,
    block2_answer = 20,
    set_clock = 21,
    konf_read = 33,
    konf_write_user = 35,
    konf_write_inst = 36,
    korekce_read = 38,
    korekce_write = 40,
    zd = 44,
    scheme = 48,
    sensor_detection = 51,
    wifi = 100,
};

// Frames up to this number are the link's and the block transfer's own; the rest go to the main window.
inline constexpr std::uint8_t last_link_command = bootloader_write_answer;
} // namespace command

// The link manager's supervision, in service ticks. A keep-alive goes out every keepalive_period ticks; every
// valid frame restarts that count and gives the controller fresh_answer_credit keep-alive periods it may stay
// silent before the port is closed.
inline constexpr std::uint32_t keepalive_period = 50;
inline constexpr std::uint8_t fresh_answer_credit = 2;

// The codec's receive states (komunikace::rx_state).
enum Rx_state : std::uint8_t { rx_hunting = 0, rx_length_known = 1, rx_ready = 2 };

// The link manager's states (komunikace::link_state).
enum Link_state : std::uint8_t { link_closed = 0, link_open = 1 };

} // namespace ovex
