#pragma once

#include "serial/List_control.h"

class QComboBox;

namespace ovex {

// The port list shown in a combo box; each item's tool-tip is the port's device path.
class Port_combo final : public List_control {
public:
    explicit Port_combo(QComboBox& box) : box_(box) {}

    void clear() override;
    void add_item(const std::string& text, const std::string& tool_tip) override;
    // Setting the index raises no user event.
    void set_selected_index(int index) override;

private:
    QComboBox& box_;
};

} // namespace ovex
