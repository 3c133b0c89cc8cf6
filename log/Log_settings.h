#pragma once

#include <cstdint>
#include <string>

namespace ovex {

// What the terminal window needs of the settings store: it reads its placement and options at start.
class Log_settings {
public:
    virtual ~Log_settings() = default;
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& key,
                                     std::int32_t fallback) const = 0;
    virtual bool ReadBool(const std::string& section, const std::string& key, bool fallback) const = 0;
};

} // namespace ovex
