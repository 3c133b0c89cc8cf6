/*
 * Builds the form for a service report: technician, site and PDF path. It writes no file itself:
 * the buttons end the dialog as accepted or rejected, and Browse is passed on to browse_requested.
 * Each change of the path runs follow_file, which decides whether the report button can be
 * pressed.
 */
#include "app/Report_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ovex {

Report_dialog::Report_dialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("report_dialog"));
    setWindowTitle(QStringLiteral("Service report"));
    technician = new QLineEdit(this);
    site = new QLineEdit(this);
    file = new QLineEdit(this);
    file->setMinimumWidth(420);
    browse = new QPushButton(QStringLiteral("Browse..."), this);
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file, 1);
    file_row->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Technician:"), technician);
    form->addRow(QStringLiteral("Site / customer:"), site);
    form->addRow(QStringLiteral("PDF file:"), file_row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Still the box's Ok button after its new text, so pressing it emits accepted.
    ok_button = buttons->button(QDialogButtonBox::Ok);
    ok_button->setText(QStringLiteral("Write report"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &Report_dialog::browse_requested);
    // textChanged also fires when code changes the path with setText, so the button follows that
    // as it follows typing.
    connect(file, &QLineEdit::textChanged, this, &Report_dialog::follow_file);
}

// No file, no report.
void Report_dialog::follow_file() {
    // A path of spaces alone counts as none; the field's own text is not trimmed.
    ok_button->setEnabled(!file->text().trimmed().isEmpty());
}

} // namespace ovex

#include "moc_Report_dialog.cpp"
