#pragma once

#include "link/Frame_counter.h"

#include <QLineEdit>

namespace ovex {

// The main window's `test` box showing the link's received-frame counter.
class Counter_box final : public Frame_counter {
public:
    explicit Counter_box(QLineEdit& box) : box_(box) {}
    void show(std::string_view decimal) override {
        box_.setText(QString::fromLatin1(decimal.data(), static_cast<qsizetype>(decimal.size())));
    }

private:
    QLineEdit& box_;
};

} // namespace ovex
