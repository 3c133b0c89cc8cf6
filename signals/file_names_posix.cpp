/*
 * Opens a file by its native path; null when fopen fails.
 */
#include "signals/File_names.h"

namespace ovex {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

} // namespace ovex
