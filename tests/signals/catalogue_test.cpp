/*
 * Pins the table that signal_catalogue() returns: its size, the kind of each row, the Czech and
 * German texts and which rows are spare. A signal number is used directly as the index into the
 * table. Two tests walk all the rows for rules that hold throughout, while the parameterised one
 * compares chosen rows in full.
 */
#include "signals/Signal_catalogue.h"

#include <gtest/gtest.h>
#include <string>

namespace ovex {
namespace {

// Seven hyphens and six blanks; the comparisons are exact, so the blanks count.
const std::string spare = "-------      ";

// The signal must be 0 to 99: the cast would turn a negative one into a huge index.
const Signal_entry& entry(int signal) {
    return signal_catalogue()[static_cast<std::size_t>(signal)];
}

TEST(SignalCatalogue, HasOneHundredEntriesWithKnownKinds) {
    ASSERT_EQ(signal_catalogue().size(), 100u);
    int used = 0;
    for (const Signal_entry& e : signal_catalogue()) {
        EXPECT_LE(e.kind, 3);
        EXPECT_FALSE(e.czech.empty());
        EXPECT_FALSE(e.german.empty());
        used += is_spare_slot(e) ? 0 : 1;
    }
    // The 30 others are the spare slots: 7 + 4 + 8 + 1 + 10 over the ranges listed in the last
    // test.
    EXPECT_EQ(used, 70);
}

struct Name_case {
    int signal;
    int kind;
    std::string czech;
    std::string german;
};

class CatalogueNames : public testing::TestWithParam<Name_case> {};

TEST_P(CatalogueNames, AreStoredExactly) {
    const Name_case c = GetParam();
    EXPECT_EQ(entry(c.signal).kind, c.kind);
    EXPECT_EQ(entry(c.signal).czech, c.czech);
    EXPECT_EQ(entry(c.signal).german, c.german);
}

// Odd spellings, doubled blanks and trailing blanks are part of the expected text, so tidying a
// name in the table fails here.
INSTANTIATE_TEST_SUITE_P(
    Signals, CatalogueNames,
    testing::Values(Name_case{0, 1, "TEPLOTA TUV", "WW TEMPERATUR"},
                    Name_case{1, 1, "TEPLOTA ZÓNA 1 VÝSTUP", "HK 1 TEMPERATUR"},
                    Name_case{8, 1, "TEPLOTA AKUMULACE 1 STŘED", "PUFFER TEMPERATUR 1 MITTE"},
                    Name_case{14, 1, "TEPLOTA SPALIN             ", "ABGAS TEMPERATUR"},
                    Name_case{16, 1, "TEPLOTA PROSTOR 2", "RAUMTEMPETATUR HK 2"},
                    Name_case{17, 1, "TEPLOTA HUBICE   ", "TEPLOTA HUBICE     "},
                    Name_case{28, 0, "Zo1 vlhkost  ", "Zo1 vlhkost  "},
                    Name_case{35, 2, "RELÉ VENTILÁTOR KOTEL", "RELAIS GEBLÄSE KESSEL"},
                    Name_case{45, 2, "RELÉ SERVO 2 ON/OFF", "RELAIS  MISCHER HK 2 EIN/AUS"},
                    Name_case{48, 2, "RELÉ SOLAR   ", "RELAIS SOLAR "},
                    Name_case{50, 2, "CERPADLO R2  ", "CERPADLO R2  "},
                    Name_case{59, 1, "TEPLOTA VODY ZÓNA 1 POZ", "HK 1 TEMPERATUR (SOLLWERT)"},
                    Name_case{66, 2, "PŘETOP KOTLE 1", "ÜBERHITZUNG KESSEL 1"},
                    Name_case{69, 1, "ČIDLO BLOKOVÁNÍ", "ALPHA FÜHLER "},
                    Name_case{79, 1, "-------      ", "-------      "},
                    Name_case{89, 1, "TUV ZB. BLOK ", "TUV ZB. BLOK "}));

TEST(SignalCatalogue, NamesAreUtf8) {
    // "Ó" and "Ü" as two bytes each, not a single code-page byte.
    EXPECT_EQ(entry(1).czech.substr(9, 2), "\xC3\x93");
    // substr counts bytes: "TEPLOTA " takes 0 to 7 and Z is 8, so the two bytes of "Ó" start at 9.
    EXPECT_EQ(entry(66).german.substr(0, 2), "\xC3\x9C");
}

TEST(SignalCatalogue, SpareSlotsAreExactlyTheHyphenRows) {
    for (int signal = 0; signal < 100; ++signal) {
        const bool expected_spare = (signal >= 18 && signal <= 24) || (signal >= 31 && signal <= 34) ||
                                    (signal >= 51 && signal <= 58) || signal == 79 || signal >= 90;
        EXPECT_EQ(is_spare_slot(entry(signal)), expected_spare) << signal;
        if (expected_spare) {
            EXPECT_EQ(entry(signal).czech, spare) << signal;
            EXPECT_EQ(entry(signal).german, spare) << signal;
            // Kind alone does not tell a spare slot: 79 is spare with kind 1, while 28 has a name
            // and kind 0.
            EXPECT_EQ(entry(signal).kind, signal == 79 ? 1 : 0) << signal;
        }
    }
    EXPECT_EQ(spare.size(), 13u);
}

} // namespace
} // namespace ovex
