#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ovex {

// What the service report asks before it is written: who did the work, where or for whom, and the file.
class Report_dialog final : public QDialog {
    Q_OBJECT

public:
    explicit Report_dialog(QWidget* parent = nullptr);

    QLineEdit* technician = nullptr;
    QLineEdit* site = nullptr;
    QLineEdit* file = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* ok_button = nullptr;

Q_SIGNALS:
    // "Browse..." was clicked; the owner offers a file dialog and puts the answer in file.
    void browse_requested();

private:
    void follow_file();
};

} // namespace ovex
