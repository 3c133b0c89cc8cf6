#pragma once

#include "flash/Transfer_report.h"

#include <string>
#include <string_view>

namespace ovex {

// The session record's line for a transfer that ended: what was moved and how, the file (left out when
// empty), the port, the range, the result and the time it took:
// "Firmware write, file fw.hex, port COM7, 0xA000-0x2A2FE: ok, 867 blocks, 17.3 s"
std::string transfer_record(const Transfer_outcome& outcome, std::string_view subject, std::string_view file,
                            std::string_view port);

// ", port lost and reopened 2 times" for a transfer under which the link reopened the port; empty for none.
std::string reconnect_text(std::uint32_t reconnects);

} // namespace ovex
