#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovex {

// How an image file load ended, as data: the window's box and ovex-flash both build their words from it.
struct File_load {
    enum class Failure : std::uint8_t {
        none,
        cannot_open,   // system_error says why
        read_error,    // system_error says why
        line_too_long, // longer than the line buffer takes
        bad_record,    // neither an Intel HEX nor an S-record line, or a damaged one
        past_image,    // a data record reaching past the end of the image
    };

    Failure failure = Failure::none;
    // The errno of a failed open or read; 0 otherwise.
    int system_error = 0;
    // The line the load stopped at, counted from 1; 0 when it stopped before reading any.
    std::size_t line = 0;

    explicit operator bool() const { return failure == Failure::none; }
};

// Why the load failed: "line 1410: not an Intel HEX or S-record line, or a damaged one", or the system's
// reason, "No such file or directory". Empty after a load that read its file whole.
std::string load_failure_reason(const File_load& load);

// As the user is told it, with the file as the user names it:
// "fw.hex: cannot be read: line 3: not an Intel HEX or S-record line, or a damaged one".
std::string load_failure_text(std::string_view file, const File_load& load);

} // namespace ovex
