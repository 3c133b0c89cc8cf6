#include "app/program_path.h"

#include "signals/Local_path.h"

#include <filesystem>

namespace ovex {

// std::filesystem knows each system's folder separators, so a dot in a folder name is never taken for the
// extension.
std::string settings_path_for(const std::string& program) {
    if (program.empty())
        return {};
    std::filesystem::path path = local_path(program);
    path.replace_extension(".INI");
    return local_text(path);
}

} // namespace ovex
