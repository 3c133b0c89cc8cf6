#pragma once

#include "flash/T_kom_data.h"
#include "link/Frame_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ovex::bench {

inline constexpr double tick_ms = 10;
inline constexpr double line_bytes_per_second = 11520; // 115200 baud, 10 bits a byte
// A write request with a whole block and its acknowledgement.
inline constexpr std::uint32_t write_request_bytes = frame::overhead + T_kom_data::header_size + 256;
inline constexpr std::uint32_t write_reply_bytes = frame::overhead + T_kom_data::header_size;

// The fewest ticks one block can take when the next request leaves in the tick that takes the reply and the
// receiver makes one transition a tick: the header is found at the first tick after the reply's first 23
// bytes are in, the frame is taken one tick later at the soonest and not before all of it is in. On a
// throttled line both ways the request and the reply take their line time; unthrottled, nothing.
inline unsigned floor_ticks(std::uint32_t request_bytes, std::uint32_t reply_bytes, bool throttled) {
    const auto line_ticks = [&](std::uint32_t bytes) {
        const double ms = throttled ? 1000.0 * bytes / line_bytes_per_second : 0.0;
        return static_cast<unsigned>(std::ceil(ms / tick_ms));
    };
    const unsigned header = std::max(1u, line_ticks(request_bytes + frame::min_length));
    return std::max(header + 1, line_ticks(request_bytes + reply_bytes));
}

// Seconds the line needs for the bytes at 10 bits a byte.
inline double line_seconds(double bytes) {
    return bytes / line_bytes_per_second;
}

} // namespace ovex::bench
