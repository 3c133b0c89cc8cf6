#pragma once

#include <QString>

class QFileDialog;

namespace ovex {

// A file dialog filter written as "description|patterns|description|patterns..." (";" between patterns)
// in the dialog's own form, one "description (patterns)" per pair. A description that already ends with its
// patterns in parentheses is kept as it is; a text without "|" is a bare pattern list.
QString qt_name_filter(const char* filter);

// The filter as set into a dialog: its text, and whether the dialog shows each pair's description without
// the patterns the text ends with.
struct Dialog_name_filter {
    QString text;
    bool hide_patterns = false;
};

// As qt_name_filter, with "*.*" meaning every file as it does on Windows. Where "*.*" matches only names with
// a dot (Linux), such a pair matches "*" and keeps showing the caption it had.
Dialog_name_filter dialog_name_filter(const char* filter);

// Sets the filter into the dialog.
void set_name_filter(QFileDialog& dialog, const char* filter);

// Sets the filter into the dialog, chosen, with the filter also_offered after it in the list, so that a
// file the first one hides can still be chosen.
void set_name_filter(QFileDialog& dialog, const char* filter, const char* also_offered);

} // namespace ovex
