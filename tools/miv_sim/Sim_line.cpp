/*
 * Models a serial transmitter as a queue of chunks that is drained by the caller's clock, with no
 * timer of its own. Queuing fixes a chunk's start time, and taking works out from that time how
 * many of its bytes are due. The pending count covers bytes queued but not yet taken, so both
 * sides have to update it.
 */
#include "tools/miv_sim/Sim_line.h"

#include <algorithm>

namespace ovex::sim {

namespace {

std::chrono::microseconds transmit_time(std::size_t bytes) {
    const auto count = static_cast<std::int64_t>(bytes);
    // Rounded up, so a following chunk can't start before the last byte is out: one byte takes 87
    // µs, not 86.
    return std::chrono::microseconds((count * 1'000'000 + line_bytes_per_second - 1) / line_bytes_per_second);
}

} // namespace

bool Sim_line::queue(std::vector<std::uint8_t> bytes, std::chrono::microseconds now, bool throttled) {
    if (bytes.empty())
        return true;
    // The pending count never exceeds the limit, so this subtraction can't wrap.
    if (bytes.size() > line_queue_max - pending_)
        return false;
    Chunk chunk{std::move(bytes), 0, now, throttled};
    if (throttled) {
        chunk.start = std::max(now, line_free_);
        line_free_ = chunk.start + transmit_time(chunk.bytes.size());
    }
    pending_ += chunk.bytes.size();
    chunks_.push_back(std::move(chunk));
    return true;
}

std::size_t Sim_line::ready_in(const Chunk& chunk, std::chrono::microseconds now) const {
    if (!chunk.throttled)
        return chunk.bytes.size();
    if (now <= chunk.start)
        return 0;
    // Only complete bytes count: 1000 µs gives 11, not 11.52.
    const std::int64_t sent = (now - chunk.start).count() * line_bytes_per_second / 1'000'000;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(sent, static_cast<std::int64_t>(chunk.bytes.size())));
}

std::vector<std::uint8_t> Sim_line::take(std::chrono::microseconds now) {
    std::vector<std::uint8_t> out;
    while (!chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        const std::size_t ready = ready_in(chunk, now);
        if (ready > chunk.taken) {
            const auto first = chunk.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.taken);
            out.insert(out.end(), first, chunk.bytes.begin() + static_cast<std::ptrdiff_t>(ready));
            pending_ -= ready - chunk.taken;
            chunk.taken = ready;
        }
        // An unfinished chunk holds back those behind it, even unthrottled ones, which keeps the
        // byte order.
        if (chunk.taken < chunk.bytes.size())
            break;
        chunks_.pop_front();
    }
    return out;
}

void Sim_line::clear() {
    chunks_.clear();
    pending_ = 0;
}

} // namespace ovex::sim
