#include "signals/Local_path.h"

namespace ovex {

// A name here is bytes, as the system gives it.
std::filesystem::path local_path(const std::string& system_text) {
    return std::filesystem::path(system_text);
}

std::string local_text(const std::filesystem::path& path) {
    return path.native();
}

} // namespace ovex
