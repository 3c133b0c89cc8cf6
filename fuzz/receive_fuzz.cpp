// Arbitrary bytes into the receive state machine, followed by one valid frame. Every frame it accepts must
// be whole and sound, it must never look outside the unread bytes, and the valid frame must be recognised
// where it lies, unless an earlier valid frame made of the garbage covers its start.

#include "app/Ini_file.h"
#include "link/komunikace.h"
#include "tests/link/fake_port.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using ovex::test::Fake_port;
using Bytes = std::vector<std::uint8_t>;

class Silent_trace final : public ovex::Frame_trace {
public:
    void log_frame(const std::uint8_t*, std::uint32_t, std::uint8_t, std::string_view,
                   std::string_view) override {}
    void log_text(std::string_view) override {}
};

class Silent_counter final : public ovex::Frame_counter {
public:
    void show(std::string_view) override {}
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "receive_fuzz: %s\n", what);
    std::abort();
}

std::uint16_t checksum(const Bytes& frame, std::size_t covered) {
    unsigned sum = 0;
    for (std::size_t index = 0; index < covered; ++index)
        sum += frame[index];
    return static_cast<std::uint16_t>(0xFFFF - sum);
}

// The frame that follows the garbage: its size and framing chosen by the input.
Bytes valid_frame(std::uint8_t shape, std::uint8_t data_size) {
    const bool sequenced = (shape & 1) != 0;
    const std::size_t length = 23 + (sequenced ? 1 : 0) + data_size;
    Bytes frame{0x28, 0x93, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                static_cast<std::uint8_t>((sequenced ? 0x80 : 0) | (shape >> 1))};
    frame.resize(length - 2, 0x5A);
    frame[5] = shape;
    const std::uint16_t sum = checksum(frame, frame.size());
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return frame;
}

void check_ready_frame(const ovex::komunikace& link, Bytes& copy) {
    copy.assign(300, 0);
    const std::uint32_t length = link.read_frame(copy.data());
    if (length < 23 || length > 300)
        fail("accepted a frame of an impossible length");
    copy.resize(length);
    if (copy[0] != 0x28 || copy[1] != 0x93 || ((copy[2] << 8) | copy[3]) != static_cast<int>(length))
        fail("accepted a frame without its header");
    if (checksum(copy, length - 2) != ((copy[length - 2] << 8) | copy[length - 1]))
        fail("accepted a frame with a wrong checksum");
    if (link.data_length() + 23u + (link.has_sequence() ? 1u : 0u) != length && link.data_length() != 0)
        fail("data length does not match the frame");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 3)
        return 0;
    const std::size_t arrival = 1 + input[0] % 64; // bytes that reach the ring between two steps
    const Bytes frame = valid_frame(input[1], input[2]);
    Bytes stream(input + 3, input + size);
    const std::uint64_t frame_start = stream.size();
    stream.insert(stream.end(), frame.begin(), frame.end());
    // A garbage header may announce up to 300 bytes; the line goes on after our frame, as it would.
    stream.insert(stream.end(), 300, 0x00);

    Fake_port port;
    Silent_trace trace;
    Silent_counter counter;
    // Not loaded: reads give defaults, nothing is written. Only the link manager would use it.
    static ovex::Tini_file no_settings{std::string()};
    ovex::komunikace link(port, no_settings, trace, counter);

    std::size_t fed = 0;
    const std::size_t step_limit = 3 * stream.size() + 100;
    Bytes copy;
    for (std::size_t step = 0;; ++step) {
        if (step > step_limit)
            fail("the receiver stopped making progress");
        const std::size_t offered = std::min(arrival, stream.size() - fed);
        fed += port.feed(stream.data() + fed, offered);

        const bool ready = link.receive_step();
        if (port.stray_reads != 0)
            fail("read outside the unread bytes");
        if (link.rx_state > ovex::rx_ready ||
            (link.rx_state == ovex::rx_length_known && (link.rx_length < 23 || link.rx_length > 300)))
            fail("impossible receive state");
        if (port.discarded > frame_start)
            fail("the valid frame was skipped");
        if (!ready)
            continue;

        check_ready_frame(link, copy);
        const std::uint64_t start = port.discarded;
        if (start == frame_start) {
            if (copy != frame)
                fail("the valid frame came out changed");
            return 0;
        }
        if (start + copy.size() > frame_start)
            return 0; // a valid frame made of garbage that reaches into ours
        link.frame_done();
    }
}
