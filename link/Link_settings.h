#pragma once

#include <string>

namespace ovex {

// What the link manager needs of the settings store: it reads and writes the port last opened and whether to
// open it by itself.
class Link_settings {
public:
    virtual ~Link_settings() = default;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& fallback) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
    virtual bool ReadBool(const std::string& section, const std::string& key, bool fallback) const = 0;
    virtual void WriteBool(const std::string& section, const std::string& key, bool value) = 0;
};

} // namespace ovex
