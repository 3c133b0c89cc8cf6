#include "flash/Transfer_record.h"

#include <cstdio>

namespace ovex {

namespace {

using Operation = Transfer_outcome::Operation;
using End = Transfer_outcome::End;

template <class... Args> std::string format(const char* pattern, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

const char* operation_name(Operation operation) {
    switch (operation) {
    case Operation::write:
        return "write";
    case Operation::verify:
        return "verify";
    case Operation::read:
        break;
    }
    return "read";
}

std::string result(const Transfer_outcome& outcome) {
    std::string text;
    switch (outcome.end) {
    case End::completed:
        text = "ok";
        break;
    case End::cancelled:
        text = format("cancelled at 0x%X (%u %%)", outcome.stopped_at, outcome.percent);
        break;
    case End::aborted:
        text = format("aborted at 0x%X (%u %%), no answer", outcome.stopped_at, outcome.percent);
        break;
    }
    if (outcome.operation == Operation::verify && outcome.differing_bytes > 0)
        text = (outcome.end == End::completed ? std::string() : text + ", ") +
               format("differs: %u bytes in %u blocks, first at 0x%X (file %02X, controller %02X)",
                      outcome.differing_bytes, outcome.differing_blocks, outcome.first_difference,
                      unsigned{outcome.file_byte}, unsigned{outcome.controller_byte});
    return text;
}

} // namespace

std::string transfer_record(const Transfer_outcome& outcome, std::string_view subject, std::string_view file,
                            std::string_view port) {
    std::string line(subject);
    line += ' ';
    line += operation_name(outcome.operation);
    if (!file.empty())
        line += ", file " + std::string(file);
    line += ", port " + std::string(port.empty() ? "none" : port);
    const std::uint32_t last = outcome.last_end > outcome.first ? outcome.last_end - 1 : outcome.first;
    const auto tenths = static_cast<unsigned long long>((outcome.elapsed.count() + 50) / 100);
    line += format(", 0x%X-0x%X: ", outcome.first, last) + result(outcome) +
            format(", %u blocks, %llu.%llu s", outcome.blocks, tenths / 10, tenths % 10);
    return line;
}

} // namespace ovex
