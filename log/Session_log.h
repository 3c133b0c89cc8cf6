#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovex {

// A moment of the PC's local clock, as the log's time stamps show it.
struct Log_time {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool same_day(const Log_time& other) const {
        return year == other.year && month == other.month && day == other.day;
    }
};

// "2026-12-16 09:05:03.042"
std::string log_stamp(const Log_time& time);
// A port name as it may stand in a file name: letters, digits, '-' and '_' kept, anything else '_', and
// "no-port" for none. The name comes from the settings file, so it must never reach outside the folder.
std::string log_port_name(std::string_view port);
// "ovex-2026-12-16-COM7.log": one file per day and port, sorting by day.
std::string log_file_name(const Log_time& day, std::string_view port);

// Where a line comes from: the frame pane, the controller's text, or the program itself.
enum class Log_pane { frames, text, notes };

// The session record on disk: every pane line with a full time stamp and the port, one file per day and
// port, appended to. Lines gather in memory and reach the file at flush(), which the window calls a few
// times a second, or once enough has gathered; the tick only formats and copies.
//
// Each file stops growing at the size limit with a last line that says so. Once a file cannot be opened or
// written, the log stops: the caller learns it from the result and finds the reason in error().
class Session_log {
public:
    static constexpr std::uint64_t default_size_limit = 50ull * 1024 * 1024;
    // Gathered bytes that are handed to the file without waiting for the next flush.
    static constexpr std::size_t flush_threshold = 64 * 1024;

    // folders: where the files may go, in order of preference; one that cannot be made or written gives way
    // to the next.
    explicit Session_log(std::vector<std::filesystem::path> folders,
                         std::uint64_t size_limit = default_size_limit);
    // Writes the stop line and the lines still gathered.
    ~Session_log();
    Session_log(const Session_log&) = delete;
    Session_log& operator=(const Session_log&) = delete;

    // The program and its version ("OVEX terminal 0.1"), written on a line of its own after each start line;
    // none when empty.
    void set_program(std::string program) { program_ = std::move(program); }
    // Opens the file of that day and port and writes the start line. False when no folder takes it.
    bool start(const Log_time& now, std::string_view port);
    // Writes the stop line and closes the file; false when that last write failed.
    bool stop(const Log_time& now);
    // One pane line (UTF-8), its control characters escaped. A new day or another port continues in that
    // file. False when the log has stopped because a file could not be opened or written.
    bool write(const Log_time& now, std::string_view port, Log_pane pane, std::string_view line);
    // Hands the gathered lines to the system. False when that failed, and the log has stopped.
    bool flush();

    bool running() const { return file_ != nullptr; }
    // Why the log stopped, for the user.
    const std::string& error() const { return error_; }
    // The file being written (empty before the start).
    const std::filesystem::path& file() const { return path_; }

private:
    bool open(const Log_time& now, const std::string& port);
    void close();
    bool fail(const std::string& what, int error_number);
    void add(const Log_time& now, std::string_view tag, std::string_view text);
    void add_limit_line(const Log_time& now);

    std::vector<std::filesystem::path> folders_;
    std::uint64_t size_limit_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    Log_time day_;
    // The port as the caller names it, and as the lines show it.
    std::string port_;
    std::string label_;
    // Bytes in the file and in the buffer together.
    std::uint64_t size_ = 0;
    bool full_ = false;
    std::string buffer_;
    std::string error_;
    std::string program_;
};

} // namespace ovex
