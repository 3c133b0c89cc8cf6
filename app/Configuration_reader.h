#pragma once

#include "flash/Transfer_report.h"

#include <cstdint>
#include <functional>
#include <span>

namespace ovex {

// Reads the controller's configuration into a buffer of its own, so that the memory image stays as it is.
class Configuration_reader {
public:
    virtual ~Configuration_reader() = default;
    // Told once when the read has ended, inside the service tick; the window's bytes are whatever the read
    // got (only a completed read got them all).
    using Done = std::function<void(const Transfer_outcome& outcome, std::span<const std::uint8_t> window)>;
    // False, starting nothing, while a transfer runs.
    virtual bool read_configuration(Done done) = 0;
};

} // namespace ovex
