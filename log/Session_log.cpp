/*
 * Keeps a text log on disk, with a file per day and port. start opens a file in the first folder
 * that takes it, write formats lines into a memory buffer through add, and flush passes the buffer
 * to the file. The log runs as long as file_ is open. A failed open or write ends in fail, which
 * closes the file, and write then returns false until a new start succeeds.
 */
#include "log/Session_log.h"

#include "log/Shown_text.h"
#include "signals/File_names.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace ovex {

namespace {

constexpr std::string_view marker = "===";
constexpr std::string_view text_tag = "txt";
constexpr std::string_view notes_tag = "ovex";
constexpr std::size_t max_port_name = 32;

std::string reason(int error_number) {
    return std::generic_category().message(error_number);
}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    // Whole mebibytes are shown as such: 52428800 gives "50 MiB", while 1000 gives "1000 bytes".
    if (bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string_view tag_of(Log_pane pane) {
    switch (pane) {
    case Log_pane::text:
        return text_tag;
    case Log_pane::notes:
        return notes_tag;
    // Frame lines carry no tag, and add then leaves out the space after it as well.
    case Log_pane::frames:
        break;
    }
    return {};
}

} // namespace

std::string log_stamp(const Log_time& time) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond);
    return text;
}

std::string log_port_name(std::string_view port) {
    if (port.empty())
        return "no-port";
    std::string name;
    // Bytes past the 32nd are dropped, and a byte that may not stand becomes one underscore:
    // "/dev/ttyS0" gives "_dev_ttyS0".
    for (const char c : port.substr(0, max_port_name)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name;
}

std::string log_file_name(const Log_time& day, std::string_view port) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year, day.month, day.day);
    return "ovex-" + std::string(date) + "-" + log_port_name(port) + ".log";
}

Session_log::Session_log(std::vector<std::filesystem::path> folders, std::uint64_t size_limit)
    : folders_(std::move(folders)), size_limit_(size_limit) {
    buffer_.reserve(flush_threshold * 2);
}

Session_log::~Session_log() {
    // There is no clock here, so this stop line bears the time at which the current file was
    // opened. An owner that wants the real time calls stop first.
    if (running())
        stop(day_);
}

bool Session_log::start(const Log_time& now, std::string_view port) {
    // A running log keeps its file even when the port differs; write makes that switch.
    if (running())
        return true;
    error_.clear();
    if (!open(now, std::string(port)))
        return false;
    add(now, marker, "Logging started");
    // Which program and version wrote what follows, for whoever reads the record later.
    if (!program_.empty())
        add(now, marker, program_);
    return flush();
}

bool Session_log::stop(const Log_time& now) {
    // Without an open file, the result tells whether a failure ended the log.
    if (!running())
        return error_.empty();
    add(now, marker, "Logging stopped");
    const bool written = flush();
    close();
    return written;
}

bool Session_log::write(const Log_time& now, std::string_view port, Log_pane pane, std::string_view line) {
    if (!running())
        return false;
    if (!now.same_day(day_) || port != port_) {
        const std::string next = log_file_name(now, port);
        // Taken before open replaces path_. When COM7 passes midnight, the old file ends with
        // "Continued in ovex-2026-12-17-COM7.log" and the new one begins with "Continued from
        // ovex-2026-12-16-COM7.log".
        const std::string previous = utf8_text(path_.filename());
        add(now, marker, "Continued in " + next);
        // The buffer must be empty before the switch, or lines of the old file would land in the
        // new one.
        if (!flush())
            return false;
        close();
        if (!open(now, std::string(port)))
            return false;
        add(now, marker, "Continued from " + previous);
    }
    add(now, tag_of(pane), line);
    return buffer_.size() < flush_threshold || flush();
}

bool Session_log::flush() {
    if (!running())
        return error_.empty();
    if (buffer_.empty())
        return true;
    // Cleared so that a failure that sets no errno is not reported with a stale reason.
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    if (written != buffer_.size() || std::fflush(file_) != 0)
        return fail("Could not write the log file " + utf8_text(path_), errno);
    buffer_.clear();
    return true;
}

bool Session_log::open(const Log_time& now, const std::string& port) {
    const std::string name = log_file_name(now, port);
    int first_error = 0;
    for (const std::filesystem::path& folder : folders_) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::filesystem::path path = folder / name;
        errno = 0;
        // Append mode creates a missing file and keeps what an earlier run wrote on the same day.
        file_ = open_file(path, "ab");
        if (file_ != nullptr) {
            path_ = path;
            day_ = now;
            port_ = port;
            label_ = log_port_name(port);
            std::error_code size_error;
            const std::uintmax_t size = std::filesystem::file_size(path, size_error);
            size_ = size_error ? 0 : size;
            // A file that reached the limit in an earlier run already ends with the line that says so.
            full_ = size_ >= size_limit_;
            return true;
        }
        // The message gives the reason of the first folder, the preferred one, but lists them all.
        if (first_error == 0)
            first_error = errno;
    }
    std::string where;
    for (const std::filesystem::path& folder : folders_)
        where += "\n" + utf8_text(folder);
    return fail("Could not create the log file " + name + " in" + where, first_error);
}

void Session_log::close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

bool Session_log::fail(const std::string& what, int error_number) {
    error_ = what + (error_number != 0 ? "\n(" + reason(error_number) + ")" : std::string());
    // The gathered lines are dropped, so a later start does not write them into its file.
    buffer_.clear();
    close();
    return false;
}

// Every line is one line of the file, starting with its stamp, whatever the text holds.
void Session_log::add(const Log_time& now, std::string_view tag, std::string_view raw_text) {
    if (full_)
        return;
    const std::string text = escaped_utf8_controls(raw_text);
    const std::string stamp = log_stamp(now);
    // The exact number of bytes appended below. For "OK" from the text pane on COM7 it is 23 + 1 +
    // 4 + 1 + (3 + 1) + 2 + 1 = 36.
    const std::size_t length =
        stamp.size() + 1 + label_.size() + 1 + (tag.empty() ? 0 : tag.size() + 1) + text.size() + 1;
    // Tested before anything is appended, so a line goes in whole or not at all.
    if (size_ + length > size_limit_) {
        add_limit_line(now);
        return;
    }
    buffer_ += stamp;
    buffer_ += ' ';
    buffer_ += label_;
    buffer_ += ' ';
    if (!tag.empty()) {
        buffer_ += tag;
        buffer_ += ' ';
    }
    buffer_ += text;
    buffer_ += '\n';
    size_ += length;
}

void Session_log::add_limit_line(const Log_time& now) {
    const std::string line = log_stamp(now) + " " + label_ + " " + std::string(marker) +
                             " This file has reached its size limit of " + size_text(size_limit_) +
                             ": nothing more is logged to it\n";
    buffer_ += line;
    size_ += line.size();
    // From here add drops lines silently and write still succeeds, until open moves to another
    // file and works out full_ again.
    full_ = true;
}

} // namespace ovex
