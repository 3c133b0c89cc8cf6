#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// The numbers of the catalogue's filled entries.
enum Message_number : std::uint16_t {
    msg_file_read_error = 0,
    msg_reading = 1,
    msg_writing = 2,
    msg_read_error = 3,
    msg_unknown_label = 4,
    msg_disconnect = 5,
    msg_connect = 6,
    msg_disconnect_isp = 7,
    msg_connect_isp = 8,
    msg_txt = 9,
    msg_hex = 10,
    msg_headers = 11,
    msg_receive_only = 12,
    msg_terminal = 13,
    msg_progress = 14,
    msg_unimplemented_hex = 15,
};

// The English user texts by number. Empty entries and numbers of 100 or more give an empty text.
std::string_view msg_text(std::uint16_t index);

} // namespace ovex
