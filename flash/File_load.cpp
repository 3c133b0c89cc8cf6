#include "flash/File_load.h"

#include "flash/Line_reader.h"

#include <cstring>

namespace ovex {

namespace {

std::string at_line(std::size_t line) {
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

} // namespace

std::string load_failure_reason(const File_load& load) {
    using Failure = File_load::Failure;
    switch (load.failure) {
    case Failure::none:
        return {};
    case Failure::cannot_open:
        return std::strerror(load.system_error);
    case Failure::read_error:
        // Line 1 of a file that could not be read at all says nothing the reason does not.
        return (load.line > 1 ? at_line(load.line) : std::string()) + std::strerror(load.system_error);
    case Failure::line_too_long:
        return at_line(load.line) + "longer than " + std::to_string(Line_reader::max_line) + " characters";
    case Failure::bad_record:
        return at_line(load.line) + "not an Intel HEX or S-record line, or a damaged one";
    case Failure::past_image:
        return at_line(load.line) + "the record reaches past the end of the memory (0xFFFFF)";
    }
    return {};
}

std::string load_failure_text(std::string_view file, const File_load& load) {
    return std::string(file) + ": cannot be read: " + load_failure_reason(load);
}

} // namespace ovex
