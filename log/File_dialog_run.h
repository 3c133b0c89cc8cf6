#pragma once

#include <QString>

#include <optional>

class QFileDialog;

namespace ovex {

// Shows a file dialog modally and gives the first chosen file, or nothing when it was cancelled. The
// suggestion list a typed path opens goes with the dialog: left open, it stayed over the main window and
// took the next click.
std::optional<QString> run_file_dialog(QFileDialog& dialog);

} // namespace ovex
