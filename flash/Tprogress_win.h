#pragma once

#include "flash/Progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ovex {

// The small always-on-top window of a block transfer: its text, a bar, the percentage and Cancel.
// Created hidden; the transfer shows and hides it.
class Tprogress_win : public QWidget, public Progress {
    Q_OBJECT

public:
    explicit Tprogress_win(QWidget* parent = nullptr);

    using QWidget::show;
    using QWidget::update;
    void show(std::string_view text, std::uint32_t total, bool visible) override;
    void update(std::uint32_t remaining) override;
    void set_text(std::string_view text) override;
    bool cancel_requested() override;

    void CancelClick();

    QLabel* text = nullptr;
    QProgressBar* Bar = nullptr;
    QLabel* Procenta = nullptr;
    QLabel* staticky_text_procent = nullptr;
    QPushButton* Cancel = nullptr;

private:
    void set_percent_text(int position);

    std::uint32_t total_ = 0;
    bool cancel_ = false;
    // The percentage grows to the left: its right edge stays where the design put it.
    int procenta_right_ = 0;
};

} // namespace ovex
