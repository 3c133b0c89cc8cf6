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

    void show(Message_kind kind, const std::string& text) override { show_with_detail(kind, text, {}); }
    void show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) override {
        shown.push_back({kind, text});
        details.push_back(detail);
    }

    std::vector<Shown> shown;
    // What each box said beneath its text, empty for none; one entry per box shown.
    std::vector<std::string> details;
};

} // namespace ovex::test
