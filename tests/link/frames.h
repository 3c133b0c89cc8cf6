#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovex::test {

using Address = std::array<std::uint8_t, 16>;
using Bytes = std::vector<std::uint8_t>;

// A frame as the controller builds it, written out independently of the codec under test. The checksum is
// 0xFFFF less the byte sum; length_field, when given, replaces the true length in the header.
inline std::vector<std::uint8_t> make_frame(std::uint8_t command_byte,
                                            const std::vector<std::uint8_t>& data = {},
                                            const Address& address = {},
                                            std::optional<std::uint8_t> sequence = std::nullopt) {
    const std::size_t length = data.size() + 23 + (sequence ? 1 : 0);
    std::vector<std::uint8_t> frame;
    frame.reserve(length);
    for (std::uint8_t byte : {std::uint8_t{0x28}, std::uint8_t{0x93}, static_cast<std::uint8_t>(length >> 8),
                              static_cast<std::uint8_t>(length), command_byte})
        frame.push_back(byte);
    for (std::uint8_t byte : address)
        frame.push_back(byte);
    if (sequence)
        frame.push_back(*sequence);
    for (std::uint8_t byte : data)
        frame.push_back(byte);
    unsigned sum = 0;
    for (auto byte : frame)
        sum += byte;
    const auto checksum = static_cast<std::uint16_t>(0xFFFF - sum);
    frame.push_back(static_cast<std::uint8_t>(checksum >> 8));
    frame.push_back(static_cast<std::uint8_t>(checksum));
    return frame;
}

// A frame whose length field says length (the rest padded with zeros), with a correct checksum.
inline std::vector<std::uint8_t> frame_with_length_field(std::uint16_t length) {
    std::vector<std::uint8_t> frame = make_frame(2, std::vector<std::uint8_t>(length > 23 ? length - 23 : 0));
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length);
    frame.resize(length < 2 ? 2 : length);
    unsigned sum = 0;
    for (std::size_t index = 0; index + 2 < frame.size(); ++index)
        sum += frame[index];
    const auto checksum = static_cast<std::uint16_t>(0xFFFF - sum);
    frame[frame.size() - 2] = static_cast<std::uint8_t>(checksum >> 8);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(checksum);
    return frame;
}

inline std::vector<std::uint8_t> text_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The bytes [begin, end) of frame as the trace's hex column shows them: two upper-case digits and a blank
// each.
inline std::string hex_of(const Bytes& frame, std::size_t begin, std::size_t end) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t index = begin; index < end; ++index) {
        text += digits[frame[index] >> 4];
        text += digits[frame[index] & 0x0F];
        text += ' ';
    }
    return text;
}

} // namespace ovex::test
