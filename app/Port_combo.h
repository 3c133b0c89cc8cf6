#pragma once

#include "serial/List_control.h"

#include <QStyledItemDelegate>

class QComboBox;

namespace ovex {

// The drop-down's rows: a port's name with what it is beside it. The box's own field shows the bare name.
class Port_item_delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The item's data role that holds its description.
    static constexpr int description_role = Qt::UserRole + 1;

    // "COM33   FT232R USB UART, FTDI (0403:6001)", or the bare name when there is no description.
    static QString row_text(const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The port list shown in a combo box; each item's tool-tip is the port's device path and what it is.
class Port_combo final : public List_control {
public:
    explicit Port_combo(QComboBox& box);

    void clear() override;
    void add_item(const std::string& text, const std::string& tool_tip) override;
    void add_described_item(const std::string& text, const std::string& tool_tip,
                            const std::string& description) override;
    // Setting the index raises no user event.
    void set_selected_index(int index) override;

private:
    void widen_drop_down(const QString& row);

    QComboBox& box_;
};

} // namespace ovex
