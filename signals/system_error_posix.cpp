/*
 * Gives an error's text as its own category words it.
 */
#include "signals/System_error.h"

namespace ovex {

std::string error_words(const std::error_code& error) {
    return error.message();
}

} // namespace ovex
