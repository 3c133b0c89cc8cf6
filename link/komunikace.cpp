/*
 * Builds outgoing frames on the stack, writes them to the port and then traces the same bytes. The
 * framing follows protocol2, and the address is the one the receive half copied from the last
 * valid frame.
 */
#include "link/komunikace.h"

#include "link/Frame_format.h"
#include "link/Frame_writer.h"

#include <algorithm>

namespace ovex {

komunikace::komunikace(Link_port& port, Link_settings& settings, Frame_trace& trace, Frame_counter& counter)
    : port_(port), settings_(&settings), trace_(trace), counter_(counter) {}

komunikace::komunikace(Link_port& port, Frame_trace& trace, Frame_counter& counter)
    : port_(port), trace_(trace), counter_(counter) {}

bool komunikace::send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) {
    const bool sequenced = protocol2 == 1;
    const std::uint32_t frame_length = length + frame::overhead + (sequenced ? 1 : 0);
    // The test of length alone comes first because the sum above can wrap: a length near the
    // 32-bit maximum would give a small frame_length and pass the second test.
    if (length >= send_buffer_size || frame_length > send_buffer_size || (data == nullptr && length != 0))
        return false;

    std::uint8_t bytes[send_buffer_size];
    Frame_writer out(bytes);
    out.put(frame::header1);
    out.put(frame::header2);
    // Total frame length, high byte first: 300 goes out as 0x01, 0x2C.
    out.put(static_cast<std::uint8_t>(frame_length >> 8));
    out.put(static_cast<std::uint8_t>(frame_length & 0xFF));
    out.put(sequenced ? static_cast<std::uint8_t>(command | frame::sequence_flag) : command);
    out.put(address.data(), frame::address_size);
    if (sequenced)
        out.put(sequence++);
    out.put(data, length);
    out.put_checksum();

    port_.write_bytes(bytes, frame_length);
    trace_frame(bytes, frame_length, 0);
    return true;
}

std::uint8_t komunikace::set_protocol2(std::uint8_t value) {
    protocol2 = value;
    return value;
}

std::string_view komunikace::echo() const {
    const auto* text = reinterpret_cast<const char*>(echo_text.data());
    const auto end = std::find(echo_text.begin(), echo_text.end(), 0);
    return {text, static_cast<std::size_t>(end - echo_text.begin())};
}

} // namespace ovex
