/*
 * Binds the decimal separator of several locales in turn and checks the text of one temperature:
 * -215 reads "-21,5" or "-21.5".
 */
#include "app/Locale_binding.h"
#include "signals/Decimal_separator.h"
#include "signals/T_teplota.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace ovex {
namespace {

TEST(LocaleBinding, TemperaturesFollowTheLocaleDecimalSeparator) {
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::Czech, QLocale::CzechRepublic), "-21,5"},
        {QLocale(QLocale::German, QLocale::Germany), "-21,5"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "-21.5"},
    };
    for (const auto& c : cases) {
        bind_decimal_separator(c.locale);
        EXPECT_EQ(T_teplota{-215}.text(), c.text) << c.locale.name().toStdString();
    }
    // The bound separator outlives this test, so the point is put back for those that run later.
    set_decimal_separator(".");
}

} // namespace
} // namespace ovex
