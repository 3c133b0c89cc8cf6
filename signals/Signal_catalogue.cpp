/*
 * Holds the fixed table of the 100 signals and answers questions about a signal or a block. The
 * table is indexed by signal number, the same number that indexes the record sets elsewhere, so a
 * row here and a record there must mean the same signal. Spare slots and temperatures are
 * recognised from the stored names rather than from flags, which makes the wording of a name part
 * of the behaviour. The block functions do not read the table: they work from where block 2 starts
 * and from signal_count. Nothing here changes at run time, so the calls need no order.
 */
#include "signals/Signal_catalogue.h"

#include "signals/T_signal.h"

namespace ovex {

namespace {

// The position of a row is its signal number; the number at the end of the row is only a reading
// aid. Inserting or removing a row in the middle would renumber every signal after it. One row too
// many does not compile, but one too few does: the last element is then filled with kind 0 and
// empty names, which is_spare_slot does not take for a spare slot. The first column is compared
// with the kind_ constants, so its numbers must agree with them.
constexpr std::array<Signal_entry, signal_count> catalogue{{
    {1, "TEPLOTA TUV", "WW TEMPERATUR"},                               // 0
    {1, "TEPLOTA ZÓNA 1 VÝSTUP", "HK 1 TEMPERATUR"},                   // 1
    {1, "TEPLOTA ZÓNA 2 VÝSTUP", "HK 2 TEMPERATUR"},                   // 2
    {1, "TEPLOTA VENKOVNÍ", "AUSSEN TEMPERATUR"},                      // 3
    {1, "TEPLOTA NEZÁMRZ", "FROST TEMPERATUR"},                        // 4
    {1, "TEPLOTA KOTEL VÝSTUP", "KESSEL VL TEMPERATUR"},               // 5
    {1, "TEPLOTA KOTEL VRAT", "KESSEL RL TEMPERATUR"},                 // 6
    {1, "TEPLOTA AKUMULACE 1 HORNÍ", "PUFFER TEMPERATUR 1 OBEN"},      // 7
    {1, "TEPLOTA AKUMULACE 1 STŘED", "PUFFER TEMPERATUR 1 MITTE"},     // 8
    {1, "TEPLOTA AKUMULACE 1 DOLNÍ", "PUFFER TEMPERATUR 1 UNTEN"},     // 9
    {1, "TEPLOTA AKUMULACE 2 HORNÍ", "PUFFER TEMPERATUR 2 OBEN"},      // 10
    {1, "TEPLOTA AKUMULACE 2 STŘED", "PUFFER TEMPERATUR 2 MITTE"},     // 11
    {1, "TEPLOTA AKUMULACE 2 DOLNÍ", "PUFFER TEMPERATUR 2 UNTEN"},     // 12
    {1, "TEPLOTA SOLARNIHO PANELU", "TEMPERATUR SOLARKOLLEKTORS"},     // 13
    {1, "TEPLOTA SPALIN             ", "ABGAS TEMPERATUR"},            // 14
    {1, "TEPLOTA PROSTOR 1", "RAUMTEMPERATUR HK 1"},                   // 15
    {1, "TEPLOTA PROSTOR 2", "RAUMTEMPETATUR HK 2"},                   // 16
    {1, "TEPLOTA HUBICE   ", "TEPLOTA HUBICE     "},                   // 17
    {0, "-------      ", "-------      "},                             // 18
    {0, "-------      ", "-------      "},                             // 19
    {0, "-------      ", "-------      "},                             // 20
    {0, "-------      ", "-------      "},                             // 21
    {0, "-------      ", "-------      "},                             // 22
    {0, "-------      ", "-------      "},                             // 23
    {0, "-------      ", "-------      "},                             // 24
    {2, "POKOJOVÝ TERMOSTAT 1", "RAUMTHERMOSTAT HK 1"},                // 25
    {2, "POKOJOVÝ TERMOSTAT 2", "RAUMTHERMOSTAT HK 2"},                // 26
    {2, "HAVARIJNÍ TERMOSTAT", "STB SICHERUNG"},                       // 27
    {0, "Zo1 vlhkost  ", "Zo1 vlhkost  "},                             // 28
    {0, "Zo2 vlhkost  ", "Zo2 vlhkost  "},                             // 29
    {0, "Venku vlhkost", "Venku vlhkost"},                             // 30
    {0, "-------      ", "-------      "},                             // 31
    {0, "-------      ", "-------      "},                             // 32
    {0, "-------      ", "-------      "},                             // 33
    {0, "-------      ", "-------      "},                             // 34
    {2, "RELÉ VENTILÁTOR KOTEL", "RELAIS GEBLÄSE KESSEL"},             // 35
    {2, "RELÉ ČERPADLO KOTEL", "RELAIS KESSEL PUMPE"},                 // 36
    {2, "RELÉ ČERPADLO ZÓNA 1", "RELAIS HK 1 PUMPE"},                  // 37
    {2, "RELÉ ČERPADLO ZÓNA 2", "RELAIS HK 2 PUMPE"},                  // 38
    {2, "RELÉ ČERPADLO TUV", "RELAIS WW PUMPE"},                       // 39
    {2, "RELÉ SEPNUTÍ KOTLE 1", "RELAIS EIN KESSEL 1"},                // 40
    {2, "RELÉ SEPNUTÍ KOTLE 2", "RELAIS EIN KESSEL 2"},                // 41
    {2, "SERVO 1 OTEVÍRÁ/ZAVÍRÁ", "MISCHER HK 1 AUF/ZU"},              // 42
    {2, "RELÉ SERVO 1 ON/OFF", "RELAIS MISCHER HK 1 EIN/AUS"},         // 43
    {2, "SERVO 2 OTEVÍRÁ/ZAVÍRÁ", "MISCHER HK 2 AUF/ZU"},              // 44
    {2, "RELÉ SERVO 2 ON/OFF", "RELAIS  MISCHER HK 2 EIN/AUS"},        // 45
    {2, "SERVO VRAT OTEVÍRÁ/ZAVÍRÁ", "MISCHER KESSEL RL AUF/ZU"},      // 46
    {2, "RELÉ SERVO VRAT ON/OFF", "RELAIS MISCHER KESSEL RL EIN/AUS"}, // 47
    {2, "RELÉ SOLAR   ", "RELAIS SOLAR "},                             // 48
    {2, "CERPADLO R1  ", "CERPADLO R1  "},                             // 49
    {2, "CERPADLO R2  ", "CERPADLO R2  "},                             // 50
    {0, "-------      ", "-------      "},                             // 51
    {0, "-------      ", "-------      "},                             // 52
    {0, "-------      ", "-------      "},                             // 53
    {0, "-------      ", "-------      "},                             // 54
    {0, "-------      ", "-------      "},                             // 55
    {0, "-------      ", "-------      "},                             // 56
    {0, "-------      ", "-------      "},                             // 57
    {0, "-------      ", "-------      "},                             // 58
    {1, "TEPLOTA VODY ZÓNA 1 POZ", "HK 1 TEMPERATUR (SOLLWERT)"},      // 59
    {1, "TEPLOTA VODY ZÓNA 2 POZ", "HK 2 TEMPERATUR (SOLLWERT)"},      // 60
    {2, "KOTEL 1B HOŘÁK", "KESSEL 1B BRENNER EIN"},                    // 61
    {2, "KOTEL 1B PŘIPRAVEN", "KESSEL 1B VORBEREITEN"},                // 62
    {2, "KOTEL 2 PŘIPRAVEN", "KESSEL 2 VORBEREITEN"},                  // 63
    {2, "TERMOSTAT SPALIN", "BELIMO"},                                 // 64
    {2, "KOTEL 1 PROVOZ", "KESSEL 1 BETRIEB"},                         // 65
    {2, "PŘETOP KOTLE 1", "ÜBERHITZUNG KESSEL 1"},                     // 66
    {2, "NEZÁMRZ", "FROSTSCHUTZ"},                                     // 67
    {2, "LETNÍ REŽIM", "SOMMER BETRIEB"},                              // 68
    {1, "ČIDLO BLOKOVÁNÍ", "ALPHA FÜHLER "},                           // 69
    {1, "POŽADAVEK ZÓNA 1", "SOLL TEMPERATUR HK 1"},                   // 70
    {1, "POŽADAVEK ZÓNA 2", "SOLL TEMPERATUR HK 2"},                   // 71
    {1, "POŽADAVEK TUV", "SOLL TEMPERATUR WW"},                        // 72
    {1, "BLOKOVÁNÍ MAX", "SPERRUNG MAX"},                              // 73
    {2, "BLOKOVÁNÍ ZÓNA 1", "SPERRUNG HK 1"},                          // 74
    {2, "BLOKOVÁNÍ ZÓNA 2", "SPERRUNG HK 2"},                          // 75
    {2, "BLOKOVÁNÍ TUV", "SPERRUNG WW"},                               // 76
    {1, "BLOKOVÁNÍ KOTEL 2", "BLOCKIERUNG KESSEL 2"},                  // 77
    {1, "SOL SPOTREBIC", "SOLAR SPEICHER"},                            // 78
    {1, "-------      ", "-------      "},                             // 79
    {1, "PROGRAM ZÓNA 1", "PROGRAM HK 1 "},                            // 80
    {1, "PROGRAM ZÓNA 2", "PROGRAM HK 2 "},                            // 81
    {1, "PROGRAM ZÓNA TUV", "PROGRAM WW   "},                          // 82
    {2, "KOMINIK 1    ", "SCHORNSTEINFEGER 1"},                        // 83
    {2, "KOMINIK 2    ", "SCHORNSTEINFEGER 2"},                        // 84
    {2, "ZD DEAKTIV.  ", "ZD DEAKTIV.  "},                             // 85
    {2, "ZD1 PORUCHA  ", "ZD1 PORUCHA  "},                             // 86
    {1, "Z1 ZBYVA BLOK", "Z1 ZBYVA BLOK"},                             // 87
    {1, "Z2 ZBYVA BLOK", "Z2 ZBYVA BLOK"},                             // 88
    {1, "TUV ZB. BLOK ", "TUV ZB. BLOK "},                             // 89
    {0, "-------      ", "-------      "},                             // 90
    {0, "-------      ", "-------      "},                             // 91
    {0, "-------      ", "-------      "},                             // 92
    {0, "-------      ", "-------      "},                             // 93
    {0, "-------      ", "-------      "},                             // 94
    {0, "-------      ", "-------      "},                             // 95
    {0, "-------      ", "-------      "},                             // 96
    {0, "-------      ", "-------      "},                             // 97
    {0, "-------      ", "-------      "},                             // 98
    {0, "-------      ", "-------      "},                             // 99
}};

// Both the start of block 2 and the sizes of the two blocks come from this number, so moving it
// shifts records from one block to the other without leaving a gap or an overlap.
constexpr int block_2_first = 59;

} // namespace

// The caller gets a reference to the one table, not a copy. The names are views of string
// literals, so a view copied out of an entry stays valid for the whole run.
const std::array<Signal_entry, signal_count>& signal_catalogue() {
    return catalogue;
}

// Only the first character of the Czech name decides; the kind and the German name are not looked
// at. Signal 79 is therefore spare although its kind is 1, while signal 28, "Zo1 vlhkost", is not
// spare although its kind is 0. A used signal must not get a Czech name that begins with a hyphen.
bool is_spare_slot(const Signal_entry& entry) {
    return entry.czech.starts_with('-');
}

bool is_temperature(int signal) {
    // The range is checked before the lookup because operator[] checks nothing, and the cast would
    // turn a negative number into a huge index. A number outside 0 to 99 is simply no temperature.
    if (signal < 0 || signal >= signal_count)
        return false;
    const Signal_entry& entry = catalogue[static_cast<std::size_t>(signal)];
    // One matching name is enough. Signal 17 matches by its Czech name, as its German column
    // repeats the Czech text; signal 70 matches by "SOLL TEMPERATUR HK 1", as its Czech name is
    // "POŽADAVEK ZÓNA 1". Signal 80, "PROGRAM ZÓNA 1" and "PROGRAM HK 1", matches neither. The
    // Czech word must come first, the German one may stand anywhere, and both must be in capitals.
    return entry.kind == kind_tepl && !is_spare_slot(entry) &&
           (entry.czech.starts_with("TEPLOTA") || entry.german.find("TEMPERATUR") != std::string_view::npos);
}

// A number other than 2 gives 0, even for a block that has no records. Pair the result with
// block_count, whose 0 then makes a loop over the block run no times.
int block_first(int block) {
    return block == 2 ? block_2_first : 0;
}

// Block 1 has 59 records and block 2 has 100 - 59 = 41.
int block_count(int block) {
    if (block == 1)
        return block_2_first;
    if (block == 2)
        return signal_count - block_2_first;
    return 0;
}

// With four bytes to a record, block 1 takes 4 * 59 = 236 bytes and block 2 takes 4 * 41 = 164; an
// unknown block takes 0.
int block_bytes(int block) {
    return 4 * block_count(block);
}

} // namespace ovex
