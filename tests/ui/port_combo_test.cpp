/*
 * Checks a combo box wrapper that stores the bare port name as item text, the device path in the
 * tool-tip role and a description that only the drop-down rows show. The fixture fills one list
 * with three ports: one described, one with an empty description and one added without any, and
 * each test starts from a fresh copy of it.
 */
#include "app/Port_combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <gtest/gtest.h>

namespace ovex {
namespace {

const std::string ftdi = "FT232R USB UART, FTDI (0403:6001)";

class PortCombo : public testing::Test {
protected:
    PortCombo() {
        box_.setFixedWidth(100);
        list_.add_described_item("COM33", "/dev/ttyUSB0\n" + ftdi, ftdi);
        list_.add_described_item("COM7", "/tmp/ports/COM7", "");
        list_.add_item("COM1", "/dev/ttyS0");
    }

    QString row(int index) const { return Port_item_delegate::row_text(box_.model()->index(index, 0)); }
    QString tool_tip(int index) const { return box_.itemData(index, Qt::ToolTipRole).toString(); }

    QComboBox box_;
    // Works on box_ itself, so box_ must stay declared above it: members are built in declaration
    // order.
    Port_combo list_{box_};
};

TEST_F(PortCombo, DropDownShowsWhatEachPortIsAndTheFieldTheBareName) {
    ASSERT_EQ(box_.count(), 3);
    EXPECT_EQ(box_.currentIndex(), -1) << "adding selects nothing";
    list_.set_selected_index(0);
    EXPECT_EQ(box_.currentText(), QStringLiteral("COM33"));
    EXPECT_EQ(box_.itemText(0), QStringLiteral("COM33"));

    ASSERT_NE(dynamic_cast<Port_item_delegate*>(box_.view()->itemDelegate()), nullptr)
        << "the drop-down's rows are drawn with the description";
    // Three spaces part name and description; without a description the row ends at the name, with
    // no trailing blanks.
    EXPECT_EQ(row(0), QStringLiteral("COM33   ") + QString::fromStdString(ftdi));
    EXPECT_EQ(row(1), QStringLiteral("COM7"));
    EXPECT_EQ(row(2), QStringLiteral("COM1"));
}

TEST_F(PortCombo, ToolTipGivesDevicePathAndDescription) {
    EXPECT_EQ(tool_tip(0), QStringLiteral("/dev/ttyUSB0\n") + QString::fromStdString(ftdi));
    EXPECT_EQ(tool_tip(1), QStringLiteral("/tmp/ports/COM7"));
    EXPECT_EQ(tool_tip(2), QStringLiteral("/dev/ttyS0"));
}

TEST_F(PortCombo, DropDownIsWideEnoughForTheLongestRowAndTheFieldKeepsItsWidth) {
    const int wanted = box_.view()->fontMetrics().horizontalAdvance(row(0));
    EXPECT_GT(box_.view()->minimumWidth(), wanted);
    EXPECT_EQ(box_.width(), 100);

    list_.clear();
    EXPECT_EQ(box_.count(), 0);
    EXPECT_EQ(box_.view()->minimumWidth(), 0) << "a new list starts narrow again";
}

} // namespace
} // namespace ovex
