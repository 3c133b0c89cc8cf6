#include "signals/System_error.h"

#include <cerrno>
#include <cstring>

namespace ovex {

std::string last_system_error() {
    return std::strerror(errno);
}

} // namespace ovex
