#include "signals/File_names.h"

#include <cwchar>
#include <string>

namespace ovex {

// fopen takes the name in the ANSI code page, which lacks most letters; _wfopen takes it whole.
std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
}

} // namespace ovex
