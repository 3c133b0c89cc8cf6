#include "app/Force_words.h"

namespace ovex {

namespace {

// Czech has three forms: one, two to four, and five or more (and none).
const char* czech_words(int count) {
    if (count == 1)
        return " signál vynucen";
    if (count >= 2 && count <= 4)
        return " signály vynuceny";
    return " signálů vynuceno";
}

} // namespace

std::string forced_count_text(int count, bool german) {
    const char* words =
        german ? (count == 1 ? " Signal erzwungen" : " Signale erzwungen") : czech_words(count);
    return std::to_string(count) + words;
}

} // namespace ovex
