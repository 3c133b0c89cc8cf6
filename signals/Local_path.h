#pragma once

#include <filesystem>
#include <string>

namespace ovex {

// File names travel through the program as the system's 8-bit text (the ANSI code page on Windows, the
// locale's encoding elsewhere). std::filesystem reads a narrow name as UTF-8 on Windows, which loses every
// letter outside ASCII in a folder such as "Jiří"; these convert in the system's own encoding.
std::filesystem::path local_path(const std::string& system_text);
std::string local_text(const std::filesystem::path& path);

} // namespace ovex
