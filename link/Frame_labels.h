#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// The name column of a frame's trace line, by command byte (bit 7 included). Byte 0 is the text frame.
std::string_view frame_label(std::uint8_t command_byte);

// The text that a text frame carries: its data up to the first zero byte or the end of the data.
std::string_view text_frame_text(const std::uint8_t* frame, std::uint32_t length);

} // namespace ovex
