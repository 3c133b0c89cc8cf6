#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace ovex::sim {

inline constexpr std::int64_t line_bytes_per_second = 11520; // 115200 baud, 10 bits a byte
inline constexpr std::size_t line_queue_max = 64 * 1024;

// The controller's transmit side. Unthrottled, a queued frame is ready at once; throttled, its bytes come
// out at the 115200 line rate, each frame starting when the one before it has gone out.
class Sim_line {
public:
    // False, and nothing queued, when the bytes would overfill the transmit queue.
    bool queue(std::vector<std::uint8_t> bytes, std::chrono::microseconds now, bool throttled);
    // Every byte that has gone out on the line by now.
    std::vector<std::uint8_t> take(std::chrono::microseconds now);
    std::size_t pending() const { return pending_; }
    void clear();

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        std::size_t taken = 0;
        std::chrono::microseconds start{};
        bool throttled = false;
    };

    std::size_t ready_in(const Chunk& chunk, std::chrono::microseconds now) const;

    std::deque<Chunk> chunks_;
    std::size_t pending_ = 0;
    std::chrono::microseconds line_free_{}; // when the last throttled byte queued has gone out
};

} // namespace ovex::sim
