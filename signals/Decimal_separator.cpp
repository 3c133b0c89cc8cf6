/*
 * Keeps one separator text for the whole program behind a setter and a getter.
 */
#include "signals/Decimal_separator.h"

#include <utility>

namespace ovex {

namespace {

// Built on the first call, so it is ready even for code that runs during static initialisation.
std::string& separator_store() {
    static std::string separator = ".";
    return separator;
}

} // namespace

void set_decimal_separator(std::string separator) {
    separator_store() = std::move(separator);
}

const std::string& decimal_separator() {
    return separator_store();
}

} // namespace ovex
