#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace ovex {

// The about box: the program icon and four placeholder labels on a lowered panel, and OK.
class TAboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QPushButton* OKButton;
};

} // namespace ovex
