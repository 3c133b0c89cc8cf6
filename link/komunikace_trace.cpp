#include "link/Frame_format.h"
#include "link/Frame_labels.h"
#include "link/komunikace.h"

#include <algorithm>

namespace ovex {

void komunikace::trace_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction) {
    // Without a command byte there is nothing to label.
    if (frame == nullptr || length <= frame::command_offset)
        return;
    const std::uint8_t command_byte = frame[frame::command_offset];
    if (command_byte != command::text) {
        trace_.log_frame(frame, length, direction, frame_label(command_byte), {});
        return;
    }
    const std::string_view text = text_frame_text(frame, length);
    // A blank, then the text; kept on the stack, as no frame may allocate.
    char detail[send_buffer_size];
    detail[0] = ' ';
    const std::size_t copied = std::min(text.size(), sizeof detail - 1);
    std::copy_n(text.data(), copied, detail + 1);
    trace_.log_frame(frame, length, direction, frame_label(command_byte), {detail, copied + 1});
    trace_.log_text(text);
}

} // namespace ovex
