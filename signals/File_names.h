#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovex {

// A file name is a std::filesystem::path from where it is chosen down to the call that opens it, so it
// never passes through an 8-bit code page: on Windows every such call is the system's wide one.

// std::fopen on path; nullptr, with errno set, when the file cannot be opened.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// The name as UTF-8 text, for messages, records and JSON. On POSIX a name is the system's bytes, which
// are kept as they are.
inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A name given as UTF-8 text (a command-line argument on Windows, converted from UTF-16).
inline std::filesystem::path path_of_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace ovex
