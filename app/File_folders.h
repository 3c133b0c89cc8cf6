#pragma once

#include <QString>

namespace ovex {

class Tini_file;

// The kinds of file the main window's dialogs look for and save, each in a folder of its own.
enum class File_kind { firmware, configuration };

// Where each kind of file is looked for and saved: the folder the user last chose one in, kept in the
// settings (section "folders"), else the user's documents folder, never the program's own folder, which
// a standard user may not write. A folder is stored as a file URL, ASCII whatever letters its name holds.
class File_folders {
public:
    // settings must outlive this.
    explicit File_folders(Tini_file& settings) : settings_(settings) {}

    // The folder to start the dialog for kind in; one that no longer exists gives way to the default.
    QString folder(File_kind kind) const;
    // The user chose file for kind: its folder is where the next dialog for kind starts.
    void remember(File_kind kind, const QString& file);

private:
    Tini_file& settings_;
};

} // namespace ovex
