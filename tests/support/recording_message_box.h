#pragma once

#include "log/Message_box.h"

#include <string>
#include <vector>

namespace ovex::test {

// Stands in for the application's modal boxes and keeps what was shown.
class Recording_message_box : public Message_box {
public:
    struct Shown {
        Message_kind kind;
        std::string text;
        bool operator==(const Shown&) const = default;
    };

    void show(Message_kind kind, const std::string& text) override { shown.push_back({kind, text}); }

    std::vector<Shown> shown;
};

} // namespace ovex::test
