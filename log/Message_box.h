#pragma once

#include <string>

namespace ovex {

enum class Message_kind {
    plain, // a plain box with one OK button
    error, // an error icon and one OK button
};

// How the core asks the user to read a message. The application binds modal boxes; the box returns when
// the user has closed it.
class Message_box {
public:
    virtual ~Message_box() = default;
    virtual void show(Message_kind kind, const std::string& text) = 0;
};

} // namespace ovex
