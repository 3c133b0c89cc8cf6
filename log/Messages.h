#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// The English user texts by number. Empty entries and numbers of 100 or more give an empty text.
std::string_view msg_text(std::uint16_t index);

} // namespace ovex
