#pragma once

#include "log/Session_log.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {

// What became of one backup: the file written, or why none was.
struct Backup_result {
    bool written = false;
    std::filesystem::path file;
    std::string error;
};

// Keeps every configuration read whole from the controller as a "*.miv1" file (S3 records, as the window's
// save writes them) in a backups folder beside the logs. A folder that cannot be made or written gives way to
// the next; a failure is given back for the caller to tell, and nothing else stops.
class Config_backups {
public:
    // The log folders in order of preference; each one's backups folder stands beside it.
    explicit Config_backups(const std::vector<std::filesystem::path>& log_folders);

    // "ovex-config-2026-12-16-090503-COM7-MIV-SIM_1.0.miv1": date, time, port and controller, sorting by
    // time.
    static std::string file_name(const Log_time& time, std::string_view port, std::string_view identity);
    // The bytes of the window from base on, written whole or not at all.
    Backup_result keep(std::span<const std::uint8_t> window, std::uint32_t base, const Log_time& time,
                       std::string_view port, std::string_view identity) const;

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

private:
    std::vector<std::filesystem::path> folders_;
};

// The controller's text as it may stand in a file name: letters, digits, '-', '_' and '.' kept, anything else
// '_', at most 40 characters, "unknown" for none.
std::string identity_file_part(std::string_view identity);

} // namespace ovex
