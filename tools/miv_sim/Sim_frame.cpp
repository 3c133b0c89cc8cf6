/*
 * Assembles outgoing frames byte by byte and finds the payload inside received ones. Both 16-bit
 * fields go out high byte first. The checksum is taken over the buffer as it stands, so it has to
 * be appended last.
 */
#include "tools/miv_sim/Sim_frame.h"

namespace ovex::sim {

std::uint16_t frame_checksum(std::span<const std::uint8_t> covered) {
    std::uint16_t sum = 0xFFFF;
    for (const std::uint8_t byte : covered)
        sum = static_cast<std::uint16_t>(sum - byte);
    return sum;
}

Bytes build_frame(std::uint8_t command, const Sim_address& address, Framing framing,
                  std::span<const std::uint8_t> data) {
    // The length field counts the whole frame, itself and the checksum included: 3 data bytes
    // under protocol 2 give 3 + 23 + 1 = 27.
    const std::size_t length = data.size() + frame_overhead + (framing.protocol2 ? 1 : 0);
    Bytes frame;
    frame.reserve(length);
    frame.push_back(header_1);
    frame.push_back(header_2);
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(framing.protocol2 ? static_cast<std::uint8_t>(command | sequence_bit) : command);
    frame.insert(frame.end(), address.begin(), address.end());
    if (framing.protocol2)
        frame.push_back(framing.sequence);
    frame.insert(frame.end(), data.begin(), data.end());
    const std::uint16_t checksum = frame_checksum(frame);
    frame.push_back(static_cast<std::uint8_t>(checksum >> 8));
    frame.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
    return frame;
}

std::span<const std::uint8_t> Frame::data() const {
    // Without this test a 23-byte frame with the sequence bit would give 23 - 2 - 22, which wraps
    // to a huge count.
    if (!well_formed())
        return {};
    const std::size_t first = has_sequence() ? 22 : 21;
    return std::span<const std::uint8_t>(bytes).subspan(first, bytes.size() - 2 - first);
}

} // namespace ovex::sim
