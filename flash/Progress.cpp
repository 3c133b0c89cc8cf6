#include "flash/Progress.h"

namespace ovex {

std::uint32_t progress_percent(std::uint32_t remaining, std::uint32_t total) {
    // More remaining than the total means nothing done yet.
    if (total == 0 || remaining >= total)
        return 0;
    return static_cast<std::uint32_t>(100 - std::uint64_t{remaining} * 100 / total);
}

} // namespace ovex
