#include "app/program_path.h"

namespace ovex {

// std::filesystem knows each system's folder separators, so a dot in a folder name is never taken for the
// extension.
std::filesystem::path settings_path_for(const std::filesystem::path& program) {
    if (program.empty())
        return {};
    std::filesystem::path path = program;
    path.replace_extension(".INI");
    return path;
}

} // namespace ovex
