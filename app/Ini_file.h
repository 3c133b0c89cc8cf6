#pragma once

#include "link/Link_settings.h"
#include "log/Log_settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ovex {

// The settings store: the whole INI file in memory, read once at construction and written back once when the
// store ends. Section and key names match without regard to letter case; values are the file's bytes, in the
// system's code page, untouched.
//
// A missing file gives an empty store that is created at the end. A file that exists but cannot be read
// leaves the store without its contents: every read gives the caller's default, writes are dropped, and
// nothing is written back, so a file we could not read is never overwritten.
class Tini_file : public Link_settings, public Log_settings {
public:
    // The file beside the program (its path with the extension ".INI"), or the user's own one where the
    // program's folder cannot take it (settings_location).
    Tini_file();
    explicit Tini_file(std::string path);
    // Writes the stored level back, then the whole file.
    ~Tini_file();
    Tini_file(const Tini_file&) = delete;
    Tini_file& operator=(const Tini_file&) = delete;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    // Decimal, or hexadecimal after "0x"; text that is not a number gives fallback.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback) const override;
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value) override;
    // Read as an integer, any non-zero value is true; written as "1" or "0".
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const override;
    void WriteBool(const std::string& section, const std::string& key, bool value) override;

    // Replaces the file with the whole store through a temporary file, so a failed write leaves the old file
    // whole. A failure is told on standard error and to the failure report, and the program goes on. False
    // when nothing was written.
    bool UpdateFile();

    // Told the file's path whenever a write of a loaded store fails, the last one at the store's end too; a
    // program without standard error shows it from here.
    using Write_failure_report = void (*)(const std::string& path);
    void on_write_failure(Write_failure_report report) { write_failure_report_ = report; }

    // main_win/level as read at start (default 5); nothing changes it.
    std::int32_t level() const { return level_; }
    bool loaded() const { return ini_ != nullptr; }
    const std::string& path() const override { return path_; }

private:
    struct Ini;

    std::string path_;
    std::unique_ptr<Ini> ini_;
    std::int32_t level_ = 5;
    Write_failure_report write_failure_report_ = nullptr;
};

} // namespace ovex
