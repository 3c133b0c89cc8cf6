#pragma once

#include "log/Message_box.h"

class QWidget;

namespace ovex {

// Modal message boxes; the timer keeps ticking inside their event loop.
class Qt_message_box final : public Message_box {
public:
    explicit Qt_message_box(QWidget* parent = nullptr) : parent_(parent) {}
    void show(Message_kind kind, const std::string& text) override;
    // The detail is the box's informative text.
    void show_with_detail(Message_kind kind, const std::string& text, const std::string& detail) override;

private:
    QWidget* parent_;
};

} // namespace ovex
