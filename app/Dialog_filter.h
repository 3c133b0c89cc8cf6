#pragma once

#include <QString>

namespace ovex {

// A file dialog filter written as "description|patterns|description|patterns..." (";" between patterns)
// in the dialog's own form, one "description (patterns)" per pair. A description that already ends with its
// patterns in parentheses is kept as it is; a text without "|" is a bare pattern list.
QString qt_name_filter(const char* filter);

} // namespace ovex
