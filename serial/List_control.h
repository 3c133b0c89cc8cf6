#pragma once

#include <string>

namespace ovex {

// The drop-down list that shows the port list; the window layer implements it with its combo box.
class List_control {
public:
    virtual ~List_control() = default;

    virtual void clear() = 0;
    virtual void add_item(const std::string& text, const std::string& tool_tip) = 0;
    // -1 selects nothing.
    virtual void set_selected_index(int index) = 0;
};

} // namespace ovex
