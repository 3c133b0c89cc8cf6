#include "signals/Messages.h"

#include <array>

namespace ovex {

namespace {

// Leading and trailing blanks and the "&" accelerator marks belong to the texts.
constexpr std::array<std::string_view, 16> filled_entries{
    "File read error occurred!",
    "Reading from the device",
    "Writing to the device",
    "Read error occurred.",
    "    <unknown>",
    "Disco&nnect ",
    "Co&nnect ",
    "Disc&onnect &ISP ",
    "C&onnect &ISP ",
    "Txt",
    "Hex",
    "Headers",
    "Receive-only",
    "Terminal",
    "Progress",
    "Unimplemented feature in the INTEL HEX file!",
};

} // namespace

std::string_view msg_text(std::uint16_t index) {
    if (index < filled_entries.size())
        return filled_entries[index];
    return {};
}

} // namespace ovex
