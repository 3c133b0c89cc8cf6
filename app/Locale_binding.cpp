/*
 * Passes the locale's decimal point to the core as UTF-8 text.
 */
#include "app/Locale_binding.h"

#include "signals/Decimal_separator.h"

#include <QLocale>

namespace ovex {

void bind_decimal_separator(const QLocale& locale) {
    set_decimal_separator(locale.decimalPoint().toStdString());
}

} // namespace ovex
