/*
 * Turns a block of controller memory into S-record text and stores it under a name made of time,
 * port and controller identity. The constructor derives the backup folders from the log folders,
 * and keep tries them in that order until one write succeeds. Text and name are made once, before
 * the first folder, so a fallback folder gets the same content. Failures come back in the result
 * as words.
 */
#include "log/Config_backups.h"

#include "flash/T_srec_line.h"
#include "signals/File_names.h"
#include "signals/Safe_file.h"
#include "signals/System_error.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace ovex {

namespace {

constexpr std::size_t max_identity = 40;
constexpr std::uint32_t line_bytes = 16;
constexpr int max_same_name = 100;

// A window of 40 bytes at base 0x1000 gives lines for 0x1000 and 0x1010 with 16 bytes each and one
// for 0x1020 with the last 8. An empty window gives an empty text.
std::string s3_content(std::span<const std::uint8_t> window, std::uint32_t base) {
    std::string content;
    for (std::size_t offset = 0; offset < window.size(); offset += line_bytes) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::size_t>(line_bytes, window.size() - offset));
        content +=
            T_srec_line::write_line(window.data() + offset, base + static_cast<std::uint32_t>(offset), count);
        content += "\r\n";
    }
    return content;
}

// A name not yet taken in folder: a second read within the same second gets "-2" before the extension.
std::filesystem::path free_name(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path first = folder / path_of_utf8(name);
    // When the check itself fails, exists gives false and the name counts as free; the write that
    // follows then meets the trouble and reports it.
    std::error_code ignored;
    if (!std::filesystem::exists(first, ignored))
        return first;
    // Split at the last dot, because the identity may hold dots too: "SIM_1.0.miv1" becomes
    // "SIM_1.0-2.miv1". The name must contain a dot, which file_name ensures with its extension.
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::string extension = name.substr(name.rfind('.'));
    for (int number = 2; number < max_same_name; ++number) {
        const std::filesystem::path next =
            folder / path_of_utf8(stem + "-" + std::to_string(number) + extension);
        if (!std::filesystem::exists(next, ignored))
            return next;
    }
    return first;
}

// Why a write failed, in words that hold on every system: a full disk is seen by its free space.
std::string write_failure(const std::filesystem::path& folder, std::size_t size, int error_number) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    // The 4096 bytes are a margin over the content: for 5000 bytes, less than 9096 free counts as
    // full.
    if (!error && space.available < size + 4096)
        return "the disk is full";
    if (error_number != 0)
        return std::generic_category().message(error_number);
    return "the file could not be written";
}

} // namespace

std::string identity_file_part(std::string_view identity) {
    std::string part;
    for (const char c : identity) {
        if (part.size() == max_identity)
            break;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        part += plain ? c : '_';
    }
    // A name may not end in a dot on Windows.
    while (!part.empty() && (part.back() == '.' || part.back() == '_'))
        part.pop_back();
    return part.empty() ? "unknown" : part;
}

Config_backups::Config_backups(const std::vector<std::filesystem::path>& log_folders) {
    // "data/logs" gives "data/backups". A path ending in a separator would put the backups inside
    // the log folder, as parent_path then removes only the separator.
    for (const std::filesystem::path& logs : log_folders)
        folders_.push_back(logs.parent_path() / "backups");
}

std::string Config_backups::file_name(const Log_time& time, std::string_view port,
                                      std::string_view identity) {
    char stamp[32];
    // Zero padding keeps the order of names equal to the order of times.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return "ovex-config-" + std::string(stamp) + "-" + log_port_name(port) + "-" +
           identity_file_part(identity) + ".miv1";
}

Backup_result Config_backups::keep(std::span<const std::uint8_t> window, std::uint32_t base,
                                   const Log_time& time, std::string_view port,
                                   std::string_view identity) const {
    const std::string content = s3_content(window, base);
    const std::string name = file_name(time, port, identity);
    Backup_result result;
    for (const std::filesystem::path& folder : folders_) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The error code decides, not the return value, which is also false for a folder that
        // already exists.
        if (error || !std::filesystem::is_directory(folder, error)) {
            // The first failure is kept, so the message speaks of the most preferred folder.
            if (result.error.empty())
                result.error = utf8_text(folder) + ": " + (error ? error_words(error) : "not a folder");
            continue;
        }
        const std::filesystem::path file = free_name(folder, name);
        errno = 0;
        const bool written = write_file_atomically(file, content);
        // Taken at once, before the free-space query in write_failure can change errno.
        const int why = errno;
        if (written) {
            result.written = true;
            result.file = file;
            // A later folder took the backup, so an earlier folder's failure is no longer told.
            result.error.clear();
            return result;
        }
        if (result.error.empty())
            result.error = utf8_text(file) + ": " + write_failure(folder, content.size(), why);
    }
    // Each failed folder leaves a text, so this is reached only when there are no folders at all.
    if (result.error.empty())
        result.error = "no folder for backups";
    return result;
}

} // namespace ovex
