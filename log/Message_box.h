#pragma once

#include <string>

namespace ovex {

enum class Message_kind {
    plain, // a plain box with one OK button
    error, // an error icon and one OK button
};

// How the core asks the user to read a message. The application binds modal boxes; the box returns when
// the user has closed it. Texts are UTF-8, so a file name in them keeps every letter.
class Message_box {
public:
    virtual ~Message_box() = default;
    virtual void show(Message_kind kind, const std::string& text) = 0;
    // The box's own text, and beneath it, in smaller type, what the user must know besides. A box that has
    // no room for it shows the text alone.
    virtual void show_with_detail(Message_kind kind, const std::string& text,
                                  [[maybe_unused]] const std::string& detail) {
        show(kind, text);
    }
};

} // namespace ovex
