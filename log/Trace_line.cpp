/*
 * Turns one frame into the text of its line in the frame pane, or into nothing when the options
 * leave it out. The filters run first; what passes is built in order: direction arrow, hex bytes,
 * label, detail. Each piece goes through Line, so a line that grows too long loses its tail. A
 * frame may be shorter than a whole one, so its command byte is read only after a length check.
 */
#include "log/Trace_line.h"

#include "link/Frame_format.h"
#include "link/Protocol.h"
#include "link/Wifi_layout.h"
#include "log/Shown_text.h"

#include <algorithm>

namespace ovex {

namespace {

// Keep-alives and the periodic signal traffic, which "Standard OFF" hides.
bool is_standard_frame(std::uint8_t command_byte) {
    switch (command_byte) {
    case command::ping:
    case command::ping_answer:
    case command::block1_write:
    case command::block1_read:
    case command::block1_answer:
    case command::block2_write:
    case command::block2_read:
    case command::block2_answer:
        return true;
    default:
        return false;
    }
}

struct Byte_range {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool contains(std::uint32_t index) const { return index >= begin && index < end; }
};

Byte_range hex_range(std::uint32_t length, bool headers) {
    if (headers)
        return {0, length};
    // Too short for header and checksum: without this the unsigned subtraction below could wrap.
    if (length < frame::overhead)
        return {};
    return {frame::header_size, length - frame::checksum_size};
}

Byte_range hidden_range(const std::uint8_t* frame, std::uint32_t length) {
    if (length <= frame::command_offset)
        return {};
    const std::uint8_t command_byte = frame[frame::command_offset];
    if ((command_byte & frame::command_mask) != command::wifi)
        return {};
    // The network key must never show in the log.
    const std::uint32_t data = frame::data_offset(command_byte);
    // This may reach past the frame's end; append_hex tests only indexes it shows.
    return {data + static_cast<std::uint32_t>(wifi_key_field.offset),
            data + static_cast<std::uint32_t>(wifi_key_field.end())};
}

// Appends up to the line limit and drops the rest.
class Line {
public:
    Line() { text_.reserve(max_trace_line); }
    // The subtraction can't wrap while text_ stays within the limit: at 1020 characters, "4F "
    // still fits, and after that nothing is added.
    void append(std::string_view part) { text_.append(part.substr(0, max_trace_line - text_.size())); }
    void append_escaped(std::string_view part) { append_escaped_controls(text_, part, max_trace_line); }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

void append_hex(Line& line, const std::uint8_t* frame, Byte_range shown, Byte_range hidden) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::uint32_t index = shown.begin; index < shown.end; ++index) {
        // Hidden bytes leave no gap or mark; the next shown byte follows directly.
        if (hidden.contains(index))
            continue;
        const char cell[3] = {digits[frame[index] >> 4], digits[frame[index] & 0x0F], ' '};
        line.append({cell, 3});
    }
}

} // namespace

std::optional<std::string> trace_line(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                                      std::string_view label, std::string_view detail,
                                      const Trace_options& options) {
    const bool sent = direction == 0;
    // The whole command byte is compared here, and frames in both directions are dropped.
    if (options.StandardOFF && length > frame::command_offset &&
        is_standard_frame(frame[frame::command_offset]))
        return std::nullopt;
    if (sent && options.jen_prijem)
        return std::nullopt;

    Line line;
    line.append(sent ? "<-- " : "--> ");
    if (options.psat_hex)
        append_hex(line, frame, hex_range(length, options.psat_hlavicky), hidden_range(frame, length));
    line.append(label);
    if (options.psat_txt) {
        line.append(" ");
        line.append_escaped(detail);
    }
    return line.take();
}

} // namespace ovex
