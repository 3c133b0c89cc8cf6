#pragma once

#include <cstdint>
#include <string>

namespace ovex {

// What the terminal window needs of the settings store: it reads its placement and options at start, writes
// back the boxes the user clicks, and keeps its log files beside the settings file.
class Log_settings {
public:
    virtual ~Log_settings() = default;
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& key,
                                     std::int32_t fallback) const = 0;
    virtual bool ReadBool(const std::string& section, const std::string& key, bool fallback) const = 0;
    virtual void WriteInteger(const std::string& section, const std::string& key, std::int32_t value) = 0;
    // The settings file's path; empty when there is none.
    virtual const std::string& path() const = 0;
};

} // namespace ovex
