#pragma once

#include "signals/Signal_csv.h"
#include "signals/T_signaly.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovex {

// Records the live signals to a CSV file: the signature and the header when it starts, then one row per
// signal block taken in. Rows wait in memory and go to the file at most once a second, so a slow disk costs
// the service tick one write a second at worst. Any failed write closes the file and ends the recording.
class Signal_recorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds flush_every{1};

    Signal_recorder() = default;
    ~Signal_recorder();
    Signal_recorder(const Signal_recorder&) = delete;
    Signal_recorder& operator=(const Signal_recorder&) = delete;

    // Creates (or empties) the file and writes the signature and the header at once; the rows follow in the
    // same language and style. False, not recording, when the file cannot be created or written. A recording
    // already running is ended first.
    bool start(const std::filesystem::path& path, bool german, Csv_style style, Clock::time_point now);
    // One row; written out once a second has passed since the last write. False when a write failed: the
    // recording has ended then.
    bool record(std::string_view time_stamp, const T_signaly& set, Clock::time_point now);
    // Writes what waits and closes the file. False when that write failed.
    bool stop();

    bool recording() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    std::size_t rows() const { return rows_; }

private:
    bool write_out(Clock::time_point now);
    // False when the last buffered bytes could not be written.
    bool close();

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::string waiting_;
    bool german_ = true;
    Csv_style style_ = csv_semicolons;
    Clock::time_point last_write_{};
    std::size_t rows_ = 0;
};

} // namespace ovex
