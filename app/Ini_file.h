#pragma once

#include "app/Settings_location.h"
#include "link/Link_settings.h"
#include "log/Log_settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ovex {

// What the store tells when it could not write its file: the file, and where the settings went instead
// (empty when nowhere).
struct Settings_write_failure {
    std::filesystem::path file;
    std::filesystem::path saved_to;
    // Why the file could not be written, where the system said.
    std::error_code reason;
};

// Why the settings file was not read. The store then gives the defaults and never writes the file.
enum class Settings_read_problem {
    cannot_open,
    // See Settings_text_problem.
    not_text,
    damaged_encoding,
    foreign_characters,
};

struct Settings_read_failure {
    std::filesystem::path file;
    Settings_read_problem problem = Settings_read_problem::cannot_open;
    bool operator==(const Settings_read_failure&) const = default;
};

// The settings store: the whole INI file in memory, read once at construction and written back once when the
// store ends. Section and key names match without regard to letter case; values are the file's bytes, in the
// system's code page, untouched.
//
// A missing file gives an empty store that is created at the end. A file in UTF-16 with its byte-order mark
// or in UTF-8 with its signature is read in the system's code page, as the store writes it. A file that
// exists but cannot be read so leaves the store without its contents: every read gives the caller's default,
// writes are dropped, and nothing is written back, so a file we could not read is never overwritten.
// Defaults (an unwritable file beside the program) are read first, and the file's own values replace theirs.
class Tini_file : public Link_settings, public Log_settings {
public:
    // The program's settings file as the settings rule finds it (find_settings).
    Tini_file();
    // A store on file, its logs beside it (settings_at).
    explicit Tini_file(std::filesystem::path file);
    // A read-only store never writes its file.
    Tini_file(Settings_place place, Settings_access access);
    // Writes the stored level back, then the whole file (write_now).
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
    // whole. When that fails for a file beside the program, the store is written to the user's own file,
    // which it keeps from then on. A failure is told on standard error and to the failure report, and the
    // program goes on. False when the settings were written nowhere.
    bool UpdateFile();
    // What the end writes, now: the stored level, then the whole file. For a system that may stop the
    // process before the store ends.
    bool write_now();

    // Told whenever a write of a loaded store fails, the last one at the store's end too; the program shows
    // it in a box.
    using Write_failure_report = std::function<void(const Settings_write_failure&)>;
    void on_write_failure(Write_failure_report report) { write_failure_report_ = std::move(report); }

    // main_win/level as read at start (default 5); nothing changes it.
    std::int32_t level() const { return level_; }
    bool loaded() const { return ini_ != nullptr; }
    // Why the file was not read, when it was not; told once by the program's box.
    const std::optional<Settings_read_failure>& read_failure() const { return read_failure_; }
    const std::filesystem::path& path() const { return path_; }
    // The file lies beside the program, or where the caller put it; false for the user's own file.
    bool beside_program() const { return beside_program_; }
    std::vector<std::filesystem::path> log_folders() const override { return log_folders_; }

private:
    struct Ini;

    bool write_to_fallback(const std::string& content, std::error_code& reason);

    std::filesystem::path path_;
    std::filesystem::path fallback_;
    std::vector<std::filesystem::path> log_folders_;
    bool beside_program_ = false;
    bool read_only_ = false;
    std::unique_ptr<Ini> ini_;
    std::optional<Settings_read_failure> read_failure_;
    std::int32_t level_ = 5;
    Write_failure_report write_failure_report_;
};

} // namespace ovex
