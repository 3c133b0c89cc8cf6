/*
 * Looks up the trace label for a command byte and finds the text inside a text frame, returning
 * views instead of copies.
 */
#include "link/Frame_labels.h"

#include "link/Frame_format.h"
#include "link/Protocol.h"
#include "signals/Messages.h"

#include <algorithm>
#include <array>

namespace ovex {

namespace {

constexpr std::array<std::string_view, 11> named_labels{
    "    <p_text>",
    "    <P_PING>",
    "    <P_PING_A>",
    "    <P_ECHO>",
    "    <P_ECHO_A>",
    "    <P_BOOTLOADER_READ>",
    "    <P_BOOTLOADER_READ_A>",
    "    <P_BOOTLOADER_WRITE>",
    "    <P_BOOTLOADER_WRITE_A>",
    "    <P_RESET>",
    "    <P_NONE>",
};
static_assert(named_labels.size() == command::none + 1, "a label for each command up to P_NONE");

} // namespace

std::string_view frame_label(std::uint8_t command_byte) {
    // Bit 7 stays in the index, so a ping with a sequence byte, 0x81, gets the unknown label.
    if (command_byte < named_labels.size())
        return named_labels[command_byte];
    return msg_text(msg_unknown_label);
}

std::string_view text_frame_text(const std::uint8_t* frame, std::uint32_t length) {
    // At 23 bytes the search range is empty; any shorter and its end would lie before its begin.
    if (length < frame::overhead)
        return {};
    const std::uint8_t* begin = frame + frame::header_size;
    const std::uint8_t* end = std::find(begin, frame + length - frame::checksum_size, 0);
    // The view points into frame, so it is good only while those bytes stay unchanged.
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

} // namespace ovex
