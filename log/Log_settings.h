#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ovex {

// What the terminal window needs of the settings store: it reads its placement and options at start, writes
// back the boxes the user clicks, and keeps its log files where the settings rule puts them.
class Log_settings {
public:
    virtual ~Log_settings() = default;
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& key,
                                     std::int32_t fallback) const = 0;
    virtual bool ReadBool(const std::string& section, const std::string& key, bool fallback) const = 0;
    virtual void WriteInteger(const std::string& section, const std::string& key, std::int32_t value) = 0;
    // Where log files go, in order of preference: a folder that cannot be made or written gives way to the
    // next.
    virtual std::vector<std::filesystem::path> log_folders() const = 0;
};

} // namespace ovex
