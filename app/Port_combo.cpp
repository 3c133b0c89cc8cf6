#include "app/Port_combo.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace ovex {

namespace {

constexpr int row_margin = 32; // the view's frame, scroll bar and the row's own padding

} // namespace

QString Port_item_delegate::row_text(const QModelIndex& index) {
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString description = index.data(description_role).toString();
    return description.isEmpty() ? name : name + QStringLiteral("   ") + description;
}

void Port_item_delegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = row_text(index);
}

Port_combo::Port_combo(QComboBox& box) : box_(box) {
    box_.setItemDelegate(new Port_item_delegate(&box_));
}

void Port_combo::clear() {
    box_.clear();
    box_.view()->setMinimumWidth(0);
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

void Port_combo::add_described_item(const std::string& text, const std::string& tool_tip,
                                    const std::string& description) {
    add_item(text, tool_tip);
    if (description.empty())
        return;
    const int row = box_.count() - 1;
    box_.setItemData(row, QString::fromLocal8Bit(description), Port_item_delegate::description_role);
    widen_drop_down(Port_item_delegate::row_text(box_.model()->index(row, box_.modelColumn())));
}

// The drop-down grows to its longest row; the field keeps its designed width.
void Port_combo::widen_drop_down(const QString& row) {
    QAbstractItemView& view = *box_.view();
    const int wanted = view.fontMetrics().horizontalAdvance(row) + row_margin;
    if (wanted > view.minimumWidth())
        view.setMinimumWidth(wanted);
}

void Port_combo::set_selected_index(int index) {
    box_.setCurrentIndex(index < box_.count() ? index : -1);
}

} // namespace ovex
