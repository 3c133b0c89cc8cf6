#include "app/Port_combo.h"

#include <QComboBox>

namespace ovex {

void Port_combo::clear() {
    box_.clear();
}

void Port_combo::add_item(const std::string& text, const std::string& tool_tip) {
    // The box picks the first item added to an empty list; the port list selects only through
    // set_selected_index.
    const int selected = box_.currentIndex();
    box_.addItem(QString::fromLocal8Bit(text));
    if (selected < 0)
        box_.setCurrentIndex(-1);
    box_.setItemData(box_.count() - 1, QString::fromLocal8Bit(tool_tip), Qt::ToolTipRole);
}

void Port_combo::set_selected_index(int index) {
    box_.setCurrentIndex(index < box_.count() ? index : -1);
}

} // namespace ovex
