#pragma once

#include <string>

namespace ovex {

// The drop-down list that shows the port list; the window layer implements it with its combo box.
class List_control {
public:
    virtual ~List_control() = default;

    virtual void clear() = 0;
    virtual void add_item(const std::string& text, const std::string& tool_tip) = 0;
    // An item with what the port is, shown beside its name; a list that shows no descriptions takes it as a
    // plain item.
    virtual void add_described_item(const std::string& text, const std::string& tool_tip,
                                    const std::string& description) {
        static_cast<void>(description);
        add_item(text, tool_tip);
    }
    // -1 selects nothing.
    virtual void set_selected_index(int index) = 0;
};

} // namespace ovex
