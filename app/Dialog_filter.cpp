#include "app/Dialog_filter.h"

#include <QFileDialog>
#include <QStringList>

namespace ovex {

namespace {

#ifdef Q_OS_WIN
constexpr bool star_dot_star_needs_a_dot = false;
#else
constexpr bool star_dot_star_needs_a_dot = true;
#endif

struct Filter_pair {
    QString shown;    // what the dialog shows for it
    QString patterns; // space between patterns
};

QList<Filter_pair> pairs_of(const QStringList& parts) {
    QList<Filter_pair> pairs;
    // A last part without a partner is dropped: "A|*.a|B" gives one pair, shown as "A (*.a)".
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        const QString& description = parts[index];
        QString patterns = parts[index + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
        pairs.append(
            {description.endsWith(tail) ? description : description + QLatin1Char(' ') + tail, patterns});
    }
    return pairs;
}

} // namespace

QString qt_name_filter(const char* filter) {
    const QStringList parts = QString::fromLocal8Bit(filter).split(QLatin1Char('|'));
    if (parts.size() == 1)
        return parts.first();
    QStringList filters;
    for (const Filter_pair& pair : pairs_of(parts))
        filters << pair.shown;
    return filters.join(QStringLiteral(";;"));
}

Dialog_name_filter dialog_name_filter(const char* filter) {
    const QStringList parts = QString::fromLocal8Bit(filter).split(QLatin1Char('|'));
    QList<Filter_pair> pairs = pairs_of(parts);
    bool widened = false;
    for (Filter_pair& pair : pairs) {
        QStringList patterns = pair.patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            if (star_dot_star_needs_a_dot && pattern == QStringLiteral("*.*")) {
                pattern = QStringLiteral("*");
                widened = true;
            }
        }
        pair.patterns = patterns.join(QLatin1Char(' '));
    }
    if (!widened)
        return {qt_name_filter(filter), false};
    // The dialog shows each text less its last "(patterns)", which is what the pair showed before.
    QStringList filters;
    // For "All|*.*" shown is "All (*.*)" and patterns is now "*", giving "All (*.*) (*)"; the
    // dialog matches by the last parentheses and hides them.
    for (const Filter_pair& pair : pairs)
        filters << pair.shown + QStringLiteral(" (") + pair.patterns + QLatin1Char(')');
    return {filters.join(QStringLiteral(";;")), true};
}

void set_name_filter(QFileDialog& dialog, const char* filter) {
    const Dialog_name_filter name_filter = dialog_name_filter(filter);
    // Set on every call, so a dialog used again shows patterns once its new filter needs no
    // hiding.
    dialog.setOption(QFileDialog::HideNameFilterDetails, name_filter.hide_patterns);
    dialog.setNameFilter(name_filter.text);
}

void set_name_filter(QFileDialog& dialog, const char* filter, const char* also_offered) {
    const Dialog_name_filter chosen = dialog_name_filter(filter);
    const Dialog_name_filter other = dialog_name_filter(also_offered);
    QStringList filters = chosen.text.split(QStringLiteral(";;"));
    if (other.text != chosen.text)
        filters << other.text.split(QStringLiteral(";;"));
    const bool hide_patterns = chosen.hide_patterns || other.hide_patterns;
    // A dialog that hides the patterns shows a bare pattern list as nothing: it is given as its own caption.
    for (QString& text : filters) {
        if (hide_patterns && !text.endsWith(QLatin1Char(')')))
            text += QStringLiteral(" (") + text + QLatin1Char(')');
    }
    dialog.setOption(QFileDialog::HideNameFilterDetails, hide_patterns);
    dialog.setNameFilters(filters);
}

} // namespace ovex
