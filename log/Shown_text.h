#pragma once

#include <string>
#include <string_view>

namespace ovex {

// Text from outside (the controller's, a file name) as the panes and the log file show it: each control
// character as an escape, "\r", "\n", "\t" or "\x1B", so that nothing in it can start a line of its own or
// drive the terminal it is shown on. Every other byte stays as it is, so the code page's letters do.

// For 8-bit text (the controller's code page, or UTF-8): bytes 0x00 to 0x1F and 0x7F.
std::string escaped_controls(std::string_view text);
// Appends escaped_controls(text) to out, cut where out would grow beyond limit bytes.
void append_escaped_controls(std::string& out, std::string_view text, std::size_t limit);
// For UTF-8 text: besides those, the controls U+0080 to U+009F ("\x85") and the line and paragraph
// separators U+2028 and U+2029 ("\u2028"), which some viewers and text boxes also take as a line's end.
std::string escaped_utf8_controls(std::string_view utf8);

} // namespace ovex
