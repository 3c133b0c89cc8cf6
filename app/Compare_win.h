#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ovex {

// Where two configurations differ: the ranges, their byte counts and the bytes of both side by side, as
// text one can select and copy. Closing it only hides it.
class Compare_win final : public QWidget {
    Q_OBJECT

public:
    explicit Compare_win(QWidget* parent = nullptr);

    // heading: what was compared with what; text: the comparison.
    void show_comparison(const QString& heading, const QString& text);
    // Copies the whole comparison to the clipboard.
    void copy_all();

    QLabel* heading = nullptr;
    QPlainTextEdit* comparison = nullptr;
    QPushButton* copy_button = nullptr;
    QPushButton* close_button = nullptr;
};

} // namespace ovex
