// Bytes from the terminal into the simulated controller. The receiver, fed in pieces of any size, must find
// exactly the frames a plain scan of the whole stream finds; the engine then answers each frame found, and
// one well-framed request made from the input, with nothing but sound frames.

#include "tools/miv_sim/Frame_parser.h"
#include "tools/miv_sim/Sim_engine.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using ovex::sim::Bytes;
using ovex::sim::Frame;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "sim_parser_fuzz: %s\n", what);
    std::abort();
}

bool checksum_ok(const std::uint8_t* frame, std::size_t length) {
    const std::uint16_t carried = static_cast<std::uint16_t>(frame[length - 2] << 8 | frame[length - 1]);
    return ovex::sim::frame_checksum({frame, length - 2}) == carried;
}

// The frames of the whole stream, found one position at a time.
std::vector<Bytes> scan(const Bytes& stream) {
    std::vector<Bytes> frames;
    std::size_t at = 0;
    while (stream.size() - at >= 4) {
        const std::uint8_t* p = stream.data() + at;
        const std::size_t length = static_cast<std::size_t>(p[2]) << 8 | p[3];
        if (p[0] != ovex::sim::header_1 || p[1] != ovex::sim::header_2 || length < ovex::sim::frame_min ||
            length > ovex::sim::frame_max) {
            ++at;
            continue;
        }
        if (stream.size() - at < length)
            break;
        if (!checksum_ok(p, length)) {
            ++at;
            continue;
        }
        frames.emplace_back(p, p + length);
        at += length;
    }
    return frames;
}

std::vector<Bytes> feed_in_pieces(const Bytes& stream, std::size_t piece) {
    ovex::sim::Frame_parser parser;
    std::vector<Frame> found;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        parser.feed(std::span<const std::uint8_t>(stream).subspan(at, std::min(piece, stream.size() - at)),
                    found);
    if (parser.buffered() > ovex::sim::frame_max)
        fail("the receiver holds more than a frame");
    std::vector<Bytes> frames;
    for (Frame& frame : found)
        frames.push_back(std::move(frame.bytes));
    return frames;
}

// Each frame alone must be taken, and what the controller answers must be whole, sound frames with nothing
// between them. One engine serves every input: building its 1 MiB memory each time would slow the search
// down a hundredfold, and a whole frame leaves its receiver empty for the next.
void check_engine_takes(const Bytes& frame) {
    static ovex::sim::Sim_engine engine([] {
        ovex::sim::Sim_config config;
        config.text_every = std::chrono::seconds(0);
        return config;
    }());
    const std::size_t received = engine.stats().frames_received;
    const std::size_t sent = engine.stats().frames_sent;
    engine.receive(frame);
    engine.advance(std::chrono::milliseconds(10));
    if (engine.stats().frames_received != received + 1)
        fail("the controller did not take a whole frame");
    const Bytes out = engine.take_output();
    engine.take_log(); // kept, the log would grow for ever and look like a leak
    ovex::sim::Frame_parser parser;
    std::vector<Frame> answers;
    parser.feed(out, answers);
    if (parser.counts().skipped_bytes != 0 || parser.buffered() != 0)
        fail("the controller sent something that is not a frame");
    if (answers.size() != engine.stats().frames_sent - sent)
        fail("the controller sent a different number of frames than it counted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 3)
        return 0;
    const std::size_t piece = 1 + input[0] % 64;
    const ovex::sim::Framing framing{(input[1] & 0x80) != 0, input[2]};
    const Bytes stream(input + 3, input + size);

    const std::vector<Bytes> expected = scan(stream);
    if (feed_in_pieces(stream, piece) != expected)
        fail("fed in pieces, the receiver found other frames than a scan of the whole stream");

    for (const Bytes& frame : expected)
        check_engine_takes(frame);
    // The input as one request whose framing is right, so the answers are reached as well as the receiver.
    const std::size_t data_size = std::min<std::size_t>(stream.size() > 0 ? stream.size() - 1 : 0, 276);
    const std::uint8_t command = stream.empty() ? 1 : static_cast<std::uint8_t>(stream[0] & 0x7F);
    check_engine_takes(ovex::sim::build_frame(
        command, ovex::sim::default_address, framing,
        std::span<const std::uint8_t>(stream).subspan(stream.empty() ? 0 : 1, data_size)));
    return 0;
}
