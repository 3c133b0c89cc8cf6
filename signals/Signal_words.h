#pragma once

#include <array>
#include <string_view>

namespace ovex {

// The words for the kind and state codes, in code order: the items of the row's kind and state choosers.
inline constexpr std::array<std::string_view, 4> kind_words{"NePo", "Tepl", "OnOff", "Vent"};
inline constexpr std::array<std::string_view, 5> state_words{"NePo", "NeIn", "Ok", "Chyb", "Nepr"};

} // namespace ovex
