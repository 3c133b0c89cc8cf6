#pragma once

#include "log/Session_log.h"
#include "log/Visit_record.h"
#include "signals/T_signaly.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovex {

// What the service report needs beside the visit record.
struct Report_facts {
    // German words and signal names; else Czech.
    bool german = false;
    std::string version;
    // As typed in the report's dialog; either may be empty.
    std::string technician;
    std::string site;
    Log_time made;
    // The signals as the window has them when the report is made; nothing before the first reply.
    std::optional<T_signaly> now;
    // The signals the controller holds or may still hold forced when the report is made: forced here,
    // found forced, or released and not yet confirmed.
    std::vector<int> forced_now;
};

// The sections of the report, in the order they stand; each is the id of its heading. The first stands only
// when some signal is still forced.
inline constexpr const char* report_sections[] = {"still-forced", "visit",  "actions", "configuration",
                                                  "firmware",     "forces", "signals", "errors"};

// The signals still forced when the report is made: those the record saw forced and not released, and those
// the controller's set carries forced.
std::set<int> report_still_forced(const Visit_record& record, const Report_facts& facts);

// The visit as one self-contained HTML page (UTF-8, well-formed, inline styles only), which the PDF is made
// from as well.
std::string report_html(const Visit_record& record, const Report_facts& facts);

// The name the report is proposed under: "ovex-report-2026-12-16-090503-COM7.pdf".
std::string report_file_name(const Log_time& time, std::string_view port);

} // namespace ovex
