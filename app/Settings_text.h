#pragma once

#include <string>
#include <string_view>

namespace ovex {

// What keeps a settings file from being read as the program writes it: text in the system's 8-bit code page
// (the ANSI code page on Windows, UTF-8 on Linux).
enum class Settings_text_problem {
    none,
    // Zero bytes: UTF-16 or UTF-32 without a byte-order mark, or no text at all.
    not_text,
    // UTF-16 after its byte-order mark, or UTF-8 after its signature, that is damaged.
    damaged_encoding,
    // Characters the system's code page cannot hold.
    foreign_characters,
};

struct Settings_text {
    std::string bytes;
    Settings_text_problem problem = Settings_text_problem::none;
};

// A settings file's bytes as the store reads them: plain text as it is, UTF-16 with its byte-order mark
// (what Notepad calls "Unicode") and UTF-8 with its signature converted to the system's code page, or the
// problem that keeps them from being read.
Settings_text settings_text(std::string_view content);

// One file per system: UTF-16 text in the system's 8-bit code page; false when a character has no place in
// it.
bool code_page_text(std::u16string_view text, std::string& bytes);

} // namespace ovex
