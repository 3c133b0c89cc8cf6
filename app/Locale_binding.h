#pragma once

class QLocale;

namespace ovex {

// Hands the core the decimal separator of locale, so value texts read as the user expects.
void bind_decimal_separator(const QLocale& locale);

} // namespace ovex
