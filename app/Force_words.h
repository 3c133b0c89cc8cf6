#pragma once

#include <string>

namespace ovex {

// "3 Signale erzwungen" or "3 signály vynuceny": how many signals are forced, in German or Czech, with the
// plural each language takes for the number (UTF-8).
std::string forced_count_text(int count, bool german);

} // namespace ovex
