#pragma once

#include <QString>

#include <string>

namespace ovex {

// The HTML page beside a report's PDF: the same name with ".html".
QString html_file_for(const QString& pdf_file);

// Writes the report as a self-contained HTML page beside pdf_file and as a PDF made from the same page by
// Qt's own PDF writer, each through a temporary file, so a failed write leaves no half a file. Gives the
// reason when either could not be written, else nothing.
std::string write_report_files(const QString& pdf_file, const std::string& html, const QString& title);

} // namespace ovex
