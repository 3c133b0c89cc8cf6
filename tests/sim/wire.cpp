/*
 * Builds and takes apart protocol frames byte by byte for the tests. Frame lengths and checksums
 * go high byte first, while the numbers inside block records go low byte first.
 */
#include "tests/sim/wire.h"

namespace ovex::sim::test {

Bytes wire_frame(std::uint8_t command, std::span<const std::uint8_t> data, const Address& address,
                 std::optional<std::uint8_t> sequence) {
    // The 23 fixed bytes are 2 start bytes, 2 of length, the command, 16 of address and 2 of
    // checksum. The length covers the whole frame.
    const std::size_t length = 23 + data.size() + (sequence ? 1 : 0);
    Bytes frame;
    frame.reserve(length);
    // 256 data bytes make a length of 279, sent as 1 and 23. A sequence number adds 128 to the
    // command, so 3 goes out as 131.
    for (const unsigned byte : {0x28u, 0x93u, unsigned(length / 256), unsigned(length % 256),
                                unsigned(sequence ? command + 128 : command)})
        frame.push_back(static_cast<std::uint8_t>(byte));
    frame.insert(frame.end(), address.begin(), address.end());
    if (sequence)
        frame.push_back(*sequence);
    frame.insert(frame.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t byte : frame)
        sum += byte;
    // Chosen so that the sum of the earlier bytes plus this number is 0xFFFF modulo 65536, which
    // is what checksum_ok tests.
    const unsigned checksum = (0xFFFFu - sum % 65536u) % 65536u;
    frame.push_back(static_cast<std::uint8_t>(checksum / 256));
    frame.push_back(static_cast<std::uint8_t>(checksum % 256));
    return frame;
}

Bytes text_bytes(const std::string& text, bool zero) {
    Bytes bytes(text.begin(), text.end());
    if (zero)
        bytes.push_back(0);
    return bytes;
}

void put_le32(Bytes& out, std::uint32_t value) {
    // The value 0x100 goes out as 00 01 00 00.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 24));
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The caller must make sure that four bytes exist from at. The top byte is made unsigned
    // before its shift, because a promoted int could overflow into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

Bytes block_record(std::uint32_t len, std::uint32_t address, std::span<const std::uint8_t> data) {
    Bytes record;
    put_le32(record, len);
    put_le32(record, address);
    put_le32(record, 0);
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

std::vector<Bytes> split_frames(std::span<const std::uint8_t> bytes) {
    std::vector<Bytes> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // All or nothing: one bad frame also discards those already found. The size is tested
        // first so that the header reads stay in range.
        if (bytes.size() - at < 23 || bytes[at] != 0x28 || bytes[at + 1] != 0x93)
            return {};
        const std::size_t length = bytes[at + 2] * 256u + bytes[at + 3];
        // Refusing lengths below 23 also keeps a zero length from looping for ever.
        if (length < 23 || length > bytes.size() - at)
            return {};
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

bool checksum_ok(std::span<const std::uint8_t> frame) {
    unsigned sum = 0;
    // Sums everything but the two checksum bytes, so the frame must hold at least those two.
    for (std::size_t i = 0; i + 2 < frame.size(); ++i)
        sum += frame[i];
    return (sum + frame[frame.size() - 2] * 256u + frame[frame.size() - 1]) % 65536u == 0xFFFF;
}

} // namespace ovex::sim::test
