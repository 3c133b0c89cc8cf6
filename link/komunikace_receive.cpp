#include "link/Frame_format.h"
#include "link/komunikace.h"

#include <algorithm>
#include <charconv>

namespace ovex {

// Makes at most one move per call, so a caller has to keep calling it to work through buffered
// noise or several frames.
bool komunikace::receive_step() {
    const std::uint32_t count = port_.rx_count();
    if (count != 0) {
        switch (rx_state) {
        case rx_hunting:
            hunt(count);
            break;
        case rx_length_known:
            check(count);
            break;
        case rx_ready:
            break;
        default:
            rx_state = rx_hunting;
            break;
        }
    }
    return rx_state == rx_ready;
}

std::uint32_t komunikace::receive_wants() const {
    switch (rx_state) {
    case rx_length_known:
        return rx_length;
    case rx_ready:
        return 0;
    default:
        return frame::min_length;
    }
}

// High byte first: 0x01 followed by 0x2C gives 300.
std::uint32_t komunikace::peek_length() const {
    return static_cast<std::uint32_t>(port_.rx_peek(frame::length_offset) << 8) |
           port_.rx_peek(frame::length_offset + 1);
}

void komunikace::hunt(std::uint32_t count) {
    if (count < frame::min_length)
        return;
    if (port_.rx_peek(0) != frame::header1 || port_.rx_peek(1) != frame::header2) {
        skip_to_candidate(count);
        return;
    }
    rx_length = peek_length();
    if (rx_length > frame::max_received_length || rx_length < frame::min_length)
        skip_to_candidate(count);
    else
        rx_state = rx_length_known;
}

// Drops, in one step, every byte before the next place a frame may start: a header whose length is
// acceptable, or one whose bytes have not all come yet. Dropping one byte a tick would leave a controller
// that sends faster than that with a ring full of bytes the hunt never reaches.
void komunikace::skip_to_candidate(std::uint32_t count) {
    std::uint32_t at = 1;
    while (at < count && !header_candidate(at, count))
        ++at;
    port_.rx_discard(at);
}

bool komunikace::header_candidate(std::uint32_t at, std::uint32_t count) const {
    if (port_.rx_peek(at) != frame::header1)
        return false;
    if (at + 1 >= count)
        return true;
    if (port_.rx_peek(at + 1) != frame::header2)
        return false;
    if (at + frame::length_offset + 1 >= count)
        return true;
    const std::uint32_t length = static_cast<std::uint32_t>(port_.rx_peek(at + frame::length_offset) << 8) |
                                 port_.rx_peek(at + frame::length_offset + 1);
    return length >= frame::min_length && length <= frame::max_received_length;
}

void komunikace::check(std::uint32_t count) {
    if (count < rx_length)
        return;
    show_frames_seen();
    if (computed_checksum() == received_checksum()) {
        take_valid_frame();
    } else {
        // The first header byte goes; the rest of the damaged frame may hold the next header.
        skip_to_candidate(count);
        rx_state = rx_hunting;
    }
}

void komunikace::show_frames_seen() {
    // Three digits are enough for 255, and to_chars writes no terminator, hence the explicit
    // length below.
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, frames_seen).ptr;
    counter_.show({digits, static_cast<std::size_t>(end - digits)});
    ++frames_seen;
}

std::uint16_t komunikace::computed_checksum() const {
    std::uint32_t sum = 0;
    // Covers everything from the header up to the checksum. The sum on the left avoids subtracting
    // from an unsigned length.
    for (std::uint32_t offset = 0; offset + frame::checksum_size < rx_length; ++offset)
        sum += port_.rx_peek(offset);
    return frame::checksum_of(sum);
}

std::uint16_t komunikace::received_checksum() const {
    return static_cast<std::uint16_t>(port_.rx_peek(rx_length - 2) << 8 | port_.rx_peek(rx_length - 1));
}

void komunikace::take_valid_frame() {
    // State and command must be set first: data_length and read_data give nothing unless the state
    // is ready, and both find the data from the command byte.
    rx_state = rx_ready;
    rx_command = port_.rx_peek(frame::command_offset);
    answer_credit = fresh_answer_credit;
    keepalive_countdown = keepalive_period;
    // Only the first bytes are replaced; readers stop at the first zero byte.
    if (rx_command == command::echo_answer && data_length() > 0)
        read_data(echo_text.data(), 0, std::min(data_length(), echo_text_size));
    // Later frames from send_frame carry this address.
    for (std::uint32_t index = 0; index < frame::address_size; ++index)
        address[index] = port_.rx_peek(frame::address_offset + index);
}

std::uint32_t komunikace::read_frame(std::uint8_t* buffer) const {
    if (rx_state != rx_ready)
        return 0;
    for (std::uint32_t offset = 0; offset < rx_length; ++offset)
        buffer[offset] = port_.rx_peek(offset);
    return rx_length;
}

// Where the data starts depends on the command byte. A frame too short for its framing gives 0
// instead of a wrapped difference.
std::uint32_t komunikace::data_length() const {
    if (rx_state != rx_ready)
        return 0;
    const std::uint32_t framing = frame::data_offset(rx_command) + frame::checksum_size;
    return rx_length > framing ? rx_length - framing : 0;
}

void komunikace::read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const {
    const std::uint32_t available = data_length();
    if (offset >= available)
        return;
    // With 10 data bytes, an offset of 8 and a count of 5, 2 bytes are copied. The return above
    // keeps this subtraction from wrapping.
    const std::uint32_t copied = std::min(count, available - offset);
    const std::uint32_t start = frame::data_offset(rx_command) + offset;
    for (std::uint32_t index = 0; index < copied; ++index)
        buffer[index] = port_.rx_peek(start + index);
}

std::uint8_t komunikace::command_number() const {
    return rx_command & frame::command_mask;
}

bool komunikace::has_sequence() const {
    return frame::has_sequence(rx_command);
}

void komunikace::frame_done() {
    // Before a frame is complete its bytes may not all be buffered yet; dropping them would run past them.
    if (rx_state == rx_ready)
        port_.rx_discard(rx_length);
    rx_length = 0;
    rx_state = rx_hunting;
}

} // namespace ovex
