#pragma once

#include "tools/miv_sim/Sim_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ovex::sim {

// The controller's receiver. It holds at most one frame's worth of bytes: anything that cannot begin a frame
// (a wrong header byte, a length outside 23-300, a failed checksum) costs one byte and the search goes on
// from the next, so a good frame behind any garbage is still found.
class Frame_parser {
public:
    struct Counts {
        std::size_t skipped_bytes = 0;
        std::size_t bad_checksums = 0;
    };

    // Appends every frame completed by these bytes to out.
    void feed(std::span<const std::uint8_t> bytes, std::vector<Frame>& out);
    // Forgets a partial frame, as a line that was hung up.
    void clear() { size_ = 0; }

    std::size_t buffered() const { return size_; }
    const Counts& counts() const { return counts_; }

private:
    void push(std::uint8_t byte, std::vector<Frame>& out);
    // One decision about the bytes held; false when more bytes are needed.
    bool settle(std::vector<Frame>& out);
    void drop_front(std::size_t count);
    std::size_t length_field() const { return static_cast<std::size_t>(buffer_[2]) << 8 | buffer_[3]; }

    std::array<std::uint8_t, frame_max> buffer_{};
    std::size_t size_ = 0;
    Counts counts_;
};

} // namespace ovex::sim
