#pragma once

#include "flash/T_segment.h"

namespace ovex {

// Where the controller keeps its configuration in the memory image: what the configuration buttons read and
// write, load and save.
inline const T_segment configuration_window{0x5000, 0x4000};

} // namespace ovex
