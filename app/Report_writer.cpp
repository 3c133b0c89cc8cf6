/*
 * Writes one HTML string out twice: first as the page itself, then as a PDF that Qt lays out from
 * it. The page goes first and its failure ends the call before the PDF is tried, while a failed
 * PDF leaves the new page in place. A failure comes back as text that starts with the file's name,
 * so an empty string means both files were written.
 */
#include "app/Report_writer.h"

#include "signals/Qt_file_name.h"
#include "signals/Safe_file.h"

#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace ovex {

namespace {

constexpr int pdf_resolution = 300;

std::string shown_name(const QString& file) {
    return QDir::toNativeSeparators(file).toStdString();
}

std::string write_pdf(const QString& pdf_file, const std::string& html, const QString& title) {
    QSaveFile file(pdf_file);
    if (!file.open(QIODevice::WriteOnly))
        return shown_name(pdf_file) + ": " + file.errorString().toStdString();
    {
        // The inner block destroys the writer, which still points to the file, before the file is
        // checked and committed.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The document's own 2 cm margin is the page's.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setResolution(pdf_resolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("OVEX terminal"));
        QTextDocument document;
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
        document.print(&writer);
    }
    // Printing returns no result, so a write error shows only here. Without a commit, an earlier
    // PDF stays as it was.
    if (file.error() != QFileDevice::NoError || !file.commit())
        return shown_name(pdf_file) + ": " + file.errorString().toStdString();
    return {};
}

} // namespace

QString html_file_for(const QString& pdf_file) {
    // "a.PDF" gives "a.html", but "a.v2" gives "a.v2.html".
    if (pdf_file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return pdf_file.left(pdf_file.size() - 4) + QStringLiteral(".html");
    return pdf_file + QStringLiteral(".html");
}

std::string write_report_files(const QString& pdf_file, const std::string& html, const QString& title) {
    const QString html_file = html_file_for(pdf_file);
    if (!write_file_atomically(path_of(html_file), html))
        return shown_name(html_file) + ": the file could not be written";
    return write_pdf(pdf_file, html, title);
}

} // namespace ovex
