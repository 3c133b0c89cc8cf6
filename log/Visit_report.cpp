/*
 * Turns the record of a service visit, plus facts known when the report is made, into one HTML
 * document in Czech or German, and builds the report's file name. report_html picks a word table,
 * works out which signals are still forced, and passes a single Html builder through the section
 * functions, whose order is the order on the page. Events become text in action_row, which the
 * sections on actions, firmware and errors share, so an event reads alike in each. Text from the
 * record reaches the page through the builder's escaping calls; raw carries markup only. Nothing
 * here changes the record.
 */
#include "log/Visit_report.h"

#include "flash/Image_compare.h"
#include "flash/Memory_windows.h"
#include "signals/Signal_catalogue.h"
#include "signals/Signal_csv.h"

#include <cstdio>
#include <map>

namespace ovex {

namespace {

// Inherits from a set of lambdas and pulls their call operators into one overload set, so
// std::visit picks the lambda by event type. There is no catch-all lambda in action_row, so a new
// event type that no lambda accepts stops the build instead of vanishing from the report.
template <class... Kinds> struct Visitor : Kinds... { using Kinds::operator()...; };
// clang before 17 deduces no aggregate from its bases without this.
template <class... Kinds> Visitor(Kinds...) -> Visitor<Kinds...>;

// Every word the report says, in Czech and in German.
struct Report_words {
    // The tables below fill these fields by position, and nearly all are plain strings, so the
    // compiler can't notice two swapped entries. A new field needs its text at the same place in
    // both tables; with one left out, the later texts shift up and the last field becomes null,
    // which std::string must not be built from. This first field also serves as the page's lang
    // attribute and as the key date_text tests.
    const char* language;
    const char* title;
    const char* still_forced;
    const char* still_forced_note;
    const char* visit;
    const char* date;
    const char* start;
    const char* end;
    const char* program;
    const char* port;
    const char* adapter;
    const char* controller;
    const char* scheme;
    const char* technician;
    const char* site;
    const char* actions;
    const char* time;
    const char* action;
    const char* detail;
    const char* result;
    const char* configuration;
    const char* first_read;
    const char* last_written;
    const char* not_read;
    const char* not_written;
    const char* same;
    const char* range;
    const char* bytes;
    const char* read_bytes;
    const char* written_bytes;
    const char* firmware;
    const char* no_firmware;
    const char* file;
    const char* size;
    const char* forces;
    const char* no_forces;
    const char* signal;
    const char* name;
    const char* value;
    const char* forced_at;
    const char* released_at;
    const char* still_forced_word;
    const char* signals;
    const char* first_poll;
    const char* report_time;
    const char* state;
    const char* no_signals;
    const char* errors;
    const char* no_errors;
    // The one entry that is a printf pattern: it goes through format with the dropped count, so
    // each translation must hold exactly one %zu and write a literal percent sign as %%.
    const char* dropped;
    const char* none;
    // Actions.
    const char* port_opened;
    const char* port_closed;
    const char* port_lost;
    const char* port_reopened;
    const char* port_answering;
    // Stands in the result column of a lost connection, where the other port changes show ok.
    const char* lost_result;
    const char* controller_seen;
    const char* config_read;
    const char* config_compare_read;
    const char* config_load;
    const char* config_save;
    const char* config_write;
    const char* firmware_write;
    const char* firmware_verify;
    const char* firmware_load;
    const char* force;
    const char* release;
    const char* release_result;
    // A force the controller held on its own, and its end.
    const char* found_forced;
    const char* freed_by_controller;
    const char* wifi;
    const char* security;
    const char* clock;
    const char* sensor_detection;
    const char* sensor_all;
    const char* sensor_rf;
    const char* protocol2;
    const char* on;
    const char* off;
    const char* debug;
    const char* command;
    const char* no_data;
    const char* box;
    const char* error_box;
    const char* backup;
    const char* compare;
    const char* compare_controller;
    const char* compare_image;
    const char* compare_file;
    // Joins the two sides of a comparison, as in "Regler X mit Datei Y".
    const char* against;
    const char* report;
    // Results.
    const char* ok;
    const char* failed;
    // This and the next field are followed by a hexadecimal address and a percentage, so their
    // texts must end where an address can follow.
    const char* cancelled_at;
    const char* aborted_at;
    const char* no_answer;
    const char* differs;
    const char* in_blocks;
    const char* first_at;
    const char* blocks;
    const char* kept;
    const char* not_kept;
    const char* no_difference;
    const char* unreadable;
};

// Used whenever German isn't asked for. The entries follow the field order of Report_words
// exactly.
constexpr Report_words czech{
    "cs",
    "Servisní protokol",
    "Signály stále vynucené",
    "Tyto signály byly při vytvoření protokolu stále vynucené terminálem:",
    "Návštěva",
    "Datum",
    "Začátek",
    "Konec",
    "Program",
    "Port",
    "Adaptér",
    "Regulátor",
    "Schéma",
    "Technik",
    "Místo / zákazník",
    "Úkony",
    "Čas",
    "Úkon",
    "Podrobnosti",
    "Výsledek",
    "Konfigurace",
    "Poprvé přečtená",
    "Naposledy zapsaná",
    "Konfigurace nebyla z regulátoru přečtena celá.",
    "Konfigurace nebyla do regulátoru zapsána.",
    "Zapsaná konfigurace je shodná s poprvé přečtenou.",
    "Rozsah",
    "Bajtů",
    "Přečteno",
    "Zapsáno",
    "Firmware",
    "Firmware nebyl zapisován ani ověřován.",
    "Soubor",
    "Velikost",
    "Vynucené signály",
    "Žádný signál nebyl vynucen.",
    "Signál",
    "Název",
    "Hodnota",
    "Vynucen",
    "Uvolněn (potvrzeno)",
    "stále vynucen",
    "Signály",
    "První úplné čtení",
    "Při vytvoření protokolu",
    "Stav",
    "Z regulátoru nepřišly žádné signály.",
    "Chyby a ztráty spojení",
    "Žádné chyby.",
    "Dalších %zu úkonů je jen v souboru záznamu.",
    "—",
    "Port otevřen",
    "Port zavřen",
    "Spojení ztraceno",
    "Port znovu otevřen",
    "Regulátor odpovídá",
    "regulátor přestal odpovídat",
    "Regulátor",
    "Čtení konfigurace z regulátoru",
    "Čtení konfigurace pro porovnání",
    "Konfigurace načtena ze souboru",
    "Konfigurace uložena do souboru",
    "Zápis konfigurace do regulátoru",
    "Zápis firmwaru",
    "Ověření firmwaru",
    "Načtení souboru firmwaru",
    "Signál vynucen",
    "Vynucení uvolněno",
    "potvrzeno regulátorem",
    "Signál nalezen vynucený regulátorem",
    "Regulátor signál již nevynucuje",
    "Nastavení Wi-Fi odesláno",
    "zabezpečení",
    "Čas regulátoru nastaven",
    "Detekce čidel",
    "všechna čidla",
    "RF čidlo",
    "Protokol 2",
    "zapnut",
    "vypnut",
    "Ladicí příkaz",
    "příkaz",
    "bez dat",
    "Hlášení",
    "Chybové hlášení",
    "Záloha konfigurace",
    "Porovnání konfigurace",
    "regulátor",
    "obraz paměti",
    "soubor",
    "s",
    "Servisní protokol",
    "v pořádku",
    "chyba",
    "zrušeno na",
    "přerušeno na",
    "regulátor neodpovídá",
    "liší se",
    "v blocích",
    "první na",
    "bloků",
    "uložena",
    "neuložena",
    "shodné",
    "soubor nelze přečíst",
};

// Must match the Czech table entry for entry. Here cancelled_at and aborted_at have the same text;
// the two endings still differ on the page because transfer_result adds no_answer after an aborted
// one.
constexpr Report_words german{
    "de",
    "Servicebericht",
    "Noch erzwungene Signale",
    "Diese Signale waren bei der Erstellung des Berichts noch vom Terminal erzwungen:",
    "Besuch",
    "Datum",
    "Beginn",
    "Ende",
    "Programm",
    "Port",
    "Adapter",
    "Regler",
    "Hydraulik",
    "Techniker",
    "Ort / Kunde",
    "Tätigkeiten",
    "Zeit",
    "Tätigkeit",
    "Einzelheiten",
    "Ergebnis",
    "Konfiguration",
    "Zuerst gelesen",
    "Zuletzt geschrieben",
    "Die Konfiguration wurde nicht vollständig vom Regler gelesen.",
    "Die Konfiguration wurde nicht zum Regler geschrieben.",
    "Die geschriebene Konfiguration gleicht der zuerst gelesenen.",
    "Bereich",
    "Bytes",
    "Gelesen",
    "Geschrieben",
    "Firmware",
    "Keine Firmware geschrieben oder geprüft.",
    "Datei",
    "Größe",
    "Erzwungene Signale",
    "Kein Signal wurde erzwungen.",
    "Signal",
    "Name",
    "Wert",
    "Erzwungen",
    "Aufgehoben (bestätigt)",
    "noch erzwungen",
    "Signale",
    "Erste vollständige Abfrage",
    "Bei Erstellung des Berichts",
    "Zustand",
    "Vom Regler kamen keine Signale.",
    "Fehler und Verbindungsverluste",
    "Keine Fehler.",
    "Weitere %zu Tätigkeiten stehen nur in der Protokolldatei.",
    "—",
    "Port geöffnet",
    "Port geschlossen",
    "Verbindung verloren",
    "Port wieder geöffnet",
    "Regler antwortet",
    "der Regler antwortet nicht mehr",
    "Regler",
    "Konfiguration vom Regler gelesen",
    "Konfiguration zum Vergleich gelesen",
    "Konfiguration aus Datei geladen",
    "Konfiguration in Datei gespeichert",
    "Konfiguration zum Regler geschrieben",
    "Firmware geschrieben",
    "Firmware geprüft",
    "Firmware-Datei geladen",
    "Signal erzwungen",
    "Erzwingen aufgehoben",
    "vom Regler bestätigt",
    "Signal vom Regler erzwungen vorgefunden",
    "Vom Regler nicht mehr erzwungen",
    "WLAN-Einstellungen gesendet",
    "Sicherheit",
    "Uhrzeit des Reglers gesetzt",
    "Fühlererkennung",
    "alle Fühler",
    "Funkfühler",
    "Protokoll 2",
    "ein",
    "aus",
    "Debug-Befehl",
    "Befehl",
    "ohne Daten",
    "Meldung",
    "Fehlermeldung",
    "Konfigurationssicherung",
    "Konfigurationsvergleich",
    "Regler",
    "Speicherabbild",
    "Datei",
    "mit",
    "Servicebericht",
    "in Ordnung",
    "Fehler",
    "abgebrochen bei",
    "abgebrochen bei",
    "keine Antwort vom Regler",
    "weicht ab",
    "in Blöcken",
    "erste bei",
    "Blöcke",
    "gespeichert",
    "nicht gespeichert",
    "gleich",
    "Datei nicht lesbar",
};

// Both tables have static storage, so the reference stays valid for the whole run and lambdas and
// sections may hold it freely.
const Report_words& words_for(bool german_words) {
    return german_words ? german : czech;
}

// Makes text fit for element content. A line feed becomes a line break tag and a carriage return
// is dropped, so CR LF gives one break, not two: "a<b", CR LF, "c" comes out as "a&lt;b<br/>c".
// The cells built by joined rely on this to show their parts on separate lines.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "<br/>";
            break;
        case '\r':
            break;
        // The cast matters for the Czech and German letters: where char is signed, UTF-8 bytes
        // from 0x80 up are negative, would test below 0x20 and be turned into spaces.
        default:
            // Control characters have no place in XML; the controller's text may hold them.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// Output is cut at 255 bytes plus the terminator, so this suits short pieces and not free text
// from the record. The arguments go through C varargs: their types must match the pattern exactly,
// and the compiler can't check that here because the pattern is a runtime pointer.
template <class... Args> std::string format(const char* pattern, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// Strips spaces only, not tabs or line ends. For "  ab " the first kept index is 2 and the last is
// 3, so 3 - 2 + 1 = 2 characters remain. Text of nothing but spaces has no first index and must
// return early, since npos as a start would make substr throw.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Czech "16. 12. 2026", German "16.12.2026".
std::string date_text(const Log_time& time, const Report_words& word) {
    // Wrapping "de" in a string_view compares the characters; comparing the two pointers would
    // depend on whether the compiler merges equal literals.
    return word.language == std::string_view("de") ? format("%02d.%02d.%04d", time.day, time.month, time.year)
                                                   : format("%d. %d. %04d", time.day, time.month, time.year);
}

std::string clock_text(const Log_time& time) {
    return format("%02d:%02d:%02d", time.hour, time.minute, time.second);
}

std::string moment_text(const Log_time& time, const Report_words& word) {
    return date_text(time, word) + " " + clock_text(time);
}

// Upper case without leading zeros, so 4096 gives 0x1000 and 0 gives 0x0. The cast gives %X the
// unsigned int it expects.
std::string hex(std::uint32_t value) {
    return format("0x%X", static_cast<unsigned>(value));
}

// Signal numbers come from recorded events, so the range is checked before the catalogue is
// indexed. An unknown number gives an empty name, and the row still shows the number itself.
std::string signal_name(int signal, bool german_words) {
    if (signal < 0 || signal >= signal_count)
        return {};
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    return trimmed(german_words ? entry.german : entry.czech);
}

// Tenths of a second with a decimal comma, as both languages write it.
std::string seconds_text(std::chrono::milliseconds elapsed) {
    // Adding 50 before the division rounds to the nearest tenth: 1249 ms gives 12 and prints "1,2
    // s", while 1250 ms gives 13 and prints "1,3 s". Working in whole tenths also keeps the comma
    // independent of the locale.
    const auto tenths = static_cast<long long>((elapsed.count() + 50) / 100);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

// An append-only page buffer that doesn't check nesting: whoever opens a table must call
// table_end, also on early exits. Titles, paragraphs, headings and cells are escaped on the way
// in; raw, and the id and colour arguments, are not, so those must be constants from the code.
class Html {
public:
    void raw(std::string_view text) { out_ += text; }
    void text(std::string_view text) { out_ += escaped(text); }
    // The id and colour land inside attributes unescaped. Without a colour, the heading takes that
    // of its surroundings.
    void heading(const char* id, const char* title, const char* colour = nullptr) {
        out_ += "<h2 id=\"";
        out_ += id;
        out_ += "\" style=\"font-size: 13pt; margin-top: 14pt;";
        if (colour != nullptr) {
            out_ += " color: ";
            out_ += colour;
            out_ += ";";
        }
        out_ += "\">";
        text(title);
        out_ += "</h2>\n";
    }
    void paragraph(std::string_view words) {
        out_ += "<p>";
        text(words);
        out_ += "</p>\n";
    }
    // Opens a table without a heading row, for the label and value pairs of visit_section;
    // table_start builds on it when columns need titles.
    void table_open() {
        out_ += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
                "style=\"border-collapse: collapse; border-color: #999999;\">\n";
    }
    void table_start(std::initializer_list<const char*> headings) {
        table_open();
        out_ += "<tr style=\"background-color: #e8e8e8;\">";
        for (const char* heading : headings) {
            out_ += "<th align=\"left\">";
            text(heading);
            out_ += "</th>";
        }
        out_ += "</tr>\n";
    }
    // Writes the cells in the order given and doesn't compare their number with the headings, so
    // each caller must keep the two in step. The colour is set on the row and so covers all its
    // cells.
    void row(std::initializer_list<std::string> cells, const char* colour = nullptr) {
        out_ +=
            colour != nullptr ? std::string("<tr style=\"color: ") + colour + ";\">" : std::string("<tr>");
        for (const std::string& cell : cells) {
            out_ += "<td>";
            text(cell);
            out_ += "</td>";
        }
        out_ += "</tr>\n";
    }
    // A label and its value, the label's column narrower.
    void labelled(std::string_view label, std::string_view value) {
        out_ += "<tr><td width=\"28%\">";
        text(label);
        out_ += "</td><td>";
        text(value);
        out_ += "</td></tr>\n";
    }
    void table_end() { out_ += "</table>\n"; }
    // Refers to the builder's own buffer, so it is valid only while the builder lives and nothing
    // more is appended.
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

// Marks rows that report a failure or a force that still holds. The frame in still_forced_section
// repeats this value in its literal markup, so a change of colour has to be made there too.
constexpr const char* red = "#c00000";

// An action as a row of the report: what, the particulars, how it ended.
struct Action_row {
    std::string action;
    std::string detail;
    std::string result;
};

// Builds the text from two independent parts: how the transfer stopped, and what differed. With
// neither, the result is ok. In German, a transfer cancelled at 0x1200 after 40 percent gives
// "abgebrochen bei 0x1200 (40 %)"; an aborted one also gets a colon and the note that the
// controller didn't answer.
std::string transfer_result(const Transfer_outcome& outcome, const Report_words& word) {
    using End = Transfer_outcome::End;
    std::string text;
    if (outcome.end == End::cancelled)
        text = std::string(word.cancelled_at) + " " + hex(outcome.stopped_at) +
               format(" (%u %%)", outcome.percent);
    else if (outcome.end == End::aborted)
        text = std::string(word.aborted_at) + " " + hex(outcome.stopped_at) +
               format(" (%u %%): ", outcome.percent) + word.no_answer;
    // Tested whatever the ending was, so a transfer that stopped early can still list the
    // differences found up to then, joined to the first part with a semicolon. Three bytes in two
    // blocks read in German as "weicht ab: 3 Bytes in Blöcken 2, erste bei" and the address.
    if (outcome.differing_bytes > 0) {
        const std::string differs = std::string(word.differs) + ": " +
                                    std::to_string(outcome.differing_bytes) + " " + word.bytes + " " +
                                    word.in_blocks + " " + std::to_string(outcome.differing_blocks) + ", " +
                                    word.first_at + " " + hex(outcome.first_difference);
        text = text.empty() ? differs : text + "; " + differs;
    }
    return text.empty() ? word.ok : text;
}

std::string transfer_detail(const Transfer_outcome& outcome, const Report_words& word) {
    // last_end is one past the last byte, while the report prints an inclusive range: first 0x1000
    // and last_end 0x1100 give 0x1000-0x10FF. If nothing was transferred, last_end isn't above
    // first and first is printed twice; subtracting blindly could wrap round to 0xFFFFFFFF.
    const std::uint32_t last = outcome.last_end > outcome.first ? outcome.last_end - 1 : outcome.first;
    return hex(outcome.first) + "-" + hex(last) + ", " + std::to_string(outcome.blocks) + " " + word.blocks +
           ", " + seconds_text(outcome.elapsed);
}

// Puts the parts on lines of their own and leaves out empty ones, so callers can pass optional
// particulars without checking them: "a", "" and "b" give two lines with no gap. The newline turns
// into a break when the cell is escaped.
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!part.empty())
            text += (text.empty() ? "" : "\n") + part;
    }
    return text;
}

// A controller or a file is followed by its name; a memory image is given by the word alone. The
// image case leaves the switch for the final return, so a text comes back for any value of kind.
std::string side_text(const Compare_side& side, const Report_words& word) {
    switch (side.kind) {
    case Compare_side::Kind::controller:
        return std::string(word.compare_controller) + " " + side.name;
    case Compare_side::Kind::file:
        return std::string(word.compare_file) + " " + side.name;
    case Compare_side::Kind::image:
        break;
    }
    return word.compare_image;
}

// The opened case shares the final return, which makes it the fallback for a value no case lists.
const char* port_action(Port_change change, const Report_words& word) {
    switch (change) {
    case Port_change::closed:
        return word.port_closed;
    case Port_change::lost:
        return word.port_lost;
    case Port_change::reopened:
        return word.port_reopened;
    case Port_change::answering:
        return word.port_answering;
    case Port_change::opened:
        break;
    }
    return word.port_opened;
}

// Reading and verifying share one wording, and there for_compare decides: a read made only to feed
// a comparison is named as such, so it isn't taken for an ordinary read of the controller.
const char* configuration_action(const Visit_configuration& entry, const Report_words& word) {
    switch (entry.action) {
    case Visit_action::load:
        return word.config_load;
    case Visit_action::save:
        return word.config_save;
    case Visit_action::write:
        return word.config_write;
    case Visit_action::read:
    case Visit_action::verify:
        break;
    }
    return entry.for_compare ? word.config_compare_read : word.config_read;
}

// Without a transfer nothing went to or from the controller, so the entry is shown as a file load,
// whatever its action field says.
const char* firmware_action(const Visit_firmware& entry, const Report_words& word) {
    if (!entry.transfer)
        return word.firmware_load;
    return entry.action == Visit_action::verify ? word.firmware_verify : word.firmware_write;
}

// The suffixes int1, int2 and ext are the same in both languages; only the words before them are
// translated.
std::string sensor_text(Sensor_target target, const Report_words& word) {
    switch (target) {
    case Sensor_target::rf_int1:
        return std::string(word.sensor_rf) + " int1";
    case Sensor_target::rf_int2:
        return std::string(word.sensor_rf) + " int2";
    case Sensor_target::rf_ext:
        return std::string(word.sensor_rf) + " ext";
    case Sensor_target::all:
        break;
    }
    return word.sensor_all;
}

// An empty string for a missing digest lets joined drop the line altogether.
std::string digest_detail(const std::optional<Sha256_digest>& digest) {
    return digest ? "SHA-256 " + sha256_text(*digest) : std::string();
}

// The result starts as ok or failed from the entry's flag. When a transfer was recorded, its own
// account replaces that, giving the stopping address or the count of differences.
Action_row configuration_row(const Visit_configuration& entry, const Report_words& word) {
    Action_row row{configuration_action(entry, word), {}, entry.ok ? word.ok : word.failed};
    std::string transfer;
    if (entry.transfer) {
        transfer = transfer_detail(*entry.transfer, word);
        row.result = transfer_result(*entry.transfer, word);
    }
    // The order here is the order of lines in the cell: file, port, transfer, digest. Those an
    // entry doesn't have are left out.
    row.detail = joined({entry.file, entry.port, transfer, digest_detail(entry.window)});
    return row;
}

// Works like configuration_row, but the digest belongs to the file, so it is attached to the
// file's text and not listed after the transfer.
Action_row firmware_row(const Visit_firmware& entry, const Report_words& word) {
    Action_row row{firmware_action(entry, word), {}, entry.ok ? word.ok : word.failed};
    std::string transfer;
    if (entry.transfer) {
        transfer = transfer_detail(*entry.transfer, word);
        row.result = transfer_result(*entry.transfer, word);
    }
    std::string file = entry.file;
    // Three cases: with a digest, the size and SHA-256 follow the name; with a transfer but no
    // digest, the name is marked as unreadable; with neither, the name stands alone. A 2048-byte
    // file reads in German as its name, ", 2048 Bytes", and the digest on the next line.
    if (entry.digest)
        file += ", " + std::to_string(entry.digest->size) + " " + word.bytes + "\nSHA-256 " +
                sha256_text(entry.digest->digest);
    else if (entry.transfer)
        file += " (" + std::string(word.unreadable) + ")";
    row.detail = joined({file, entry.port, transfer});
    return row;
}

Action_row compare_row(const Visit_compare& entry, const Report_words& word) {
    Action_row row{word.compare,
                   side_text(entry.left, word) + " " + word.against + " " + side_text(entry.right, word),
                   {}};
    // The order of the tests matters: a comparison that never finished may also have a byte count
    // of zero, and must show its error and not the words for no difference.
    if (!entry.done)
        row.result = std::string(word.failed) + ": " + entry.error;
    else if (entry.bytes == 0)
        row.result = word.no_difference;
    else
        row.result = std::string(word.differs) + ": " + std::to_string(entry.bytes) + " " + word.bytes +
                     ", " + std::to_string(entry.ranges) + " " + word.range;
    return row;
}

// length is the size of the command's data and data holds the bytes kept of it, which may be
// fewer. With length 4 and the two bytes 01 and 0A kept, the German text ends in "4 Bytes: 01 0A
// ...", so a shortened dump can't be taken for the whole.
std::string debug_detail(const Visit_debug& entry, const Report_words& word) {
    std::string text = entry.name + ", " + word.command + " " + std::to_string(entry.command) + ", ";
    if (entry.length == 0)
        return text + word.no_data;
    text += std::to_string(entry.length) + " " + word.bytes + ":";
    // unsigned{byte} widens the byte to the type %02X reads; the two digits keep the bytes in even
    // columns.
    for (const std::uint8_t byte : entry.data)
        text += format(" %02X", unsigned{byte});
    return entry.data.size() < entry.length ? text + " ..." : text;
}

// Gives each kind of event its wording. All the lambdas must return Action_row, because std::visit
// needs one common return type. An empty result means the event has no outcome to state, as with a
// controller that was merely seen.
Action_row action_row(const Visit_event& event, bool german_words) {
    const Report_words& word = words_for(german_words);
    return std::visit(
        Visitor{
            [&](const Visit_port& entry) {
                // ok is the default for port changes; the loss of the connection overrides it
                // below.
                Action_row row{port_action(entry.change, word), joined({entry.port, entry.adapter}), word.ok};
                if (entry.change == Port_change::lost)
                    row.result = word.lost_result;
                return row;
            },
            [&](const Visit_controller& entry) {
                // The identity and scheme go in the detail column, and the result stays empty
                // because seeing a controller is an observation.
                return Action_row{word.controller_seen,
                                  entry.identity + ", " + word.scheme + " " + std::to_string(entry.scheme),
                                  {}};
            },
            [&](const Visit_configuration& entry) { return configuration_row(entry, word); },
            [&](const Visit_firmware& entry) { return firmware_row(entry, word); },
            [&](const Visit_force& entry) {
                // found separates a force discovered on the controller from one set by the
                // terminal. The signal's number is printed before its name, so the row still
                // identifies it when the name is empty.
                return Action_row{entry.found ? word.found_forced : word.force,
                                  std::to_string(entry.signal) + " " +
                                      signal_name(entry.signal, german_words) + " = " + entry.value,
                                  {}};
            },
            [&](const Visit_release& entry) {
                // Only a release asked for by the terminal carries the note of confirmation. When
                // the controller dropped the force by itself, there was no request to confirm.
                return Action_row{entry.by_controller ? word.freed_by_controller : word.release,
                                  std::to_string(entry.signal) + " " +
                                      signal_name(entry.signal, german_words),
                                  entry.by_controller ? "" : word.release_result};
            },
            [&](const Visit_wifi& entry) {
                // Only the network name and the kind of security are put in the row.
                return Action_row{
                    word.wifi, "SSID " + entry.ssid + ", " + word.security + " " + entry.security, {}};
            },
            [&](const Visit_clock& entry) {
                // Copied member by member so that moment_text can print it in the report's date
                // style. The order must follow Log_time's members; the last one isn't printed by
                // moment_text, so zero will do.
                const Log_time sent{entry.sent.year,
                                    entry.sent.month,
                                    entry.sent.day,
                                    entry.sent.hour,
                                    entry.sent.minute,
                                    entry.sent.second,
                                    0};
                return Action_row{word.clock, moment_text(sent, word), {}};
            },
            [&](const Visit_sensor_detection& entry) {
                return Action_row{word.sensor_detection, sensor_text(entry.target, word), {}};
            },
            [&](const Visit_protocol2& entry) {
                return Action_row{word.protocol2, entry.on ? word.on : word.off, {}};
            },
            [&](const Visit_debug& entry) {
                return Action_row{word.debug, debug_detail(entry, word), {}};
            },
            [&](const Visit_box& entry) {
                // Error boxes and ordinary ones differ only in the action's name here; the text
                // and the detail share the cell, one line each.
                return Action_row{entry.kind == Message_kind::error ? word.error_box : word.box,
                                  joined({entry.text, entry.detail}),
                                  {}};
            },
            [&](const Visit_backup& entry) {
                // The detail column holds the file if the backup was written and the reason if it
                // wasn't, so a failure is explained where the file name would be. The report entry
                // below follows the same pattern.
                return Action_row{word.backup, entry.written ? entry.file : entry.error,
                                  entry.written ? word.kept : word.not_kept};
            },
            [&](const Visit_compare& entry) { return compare_row(entry, word); },
            [&](const Visit_report& entry) {
                return Action_row{word.report, entry.written ? entry.file : entry.error,
                                  entry.written ? word.ok : word.failed};
            },
        },
        event);
}

// The value a signal was last forced to, as the record has it.
std::string last_forced_value(const Visit_record& record, int signal) {
    // Runs through the whole record and lets later forces overwrite earlier ones: a signal forced
    // to 20 and then to 35 gives 35. It stays empty if the record holds no force for the signal,
    // which can happen when report_still_forced learnt of it from the facts alone.
    std::string value;
    for (const Visit_entry& entry : record.entries()) {
        if (const auto* force = std::get_if<Visit_force>(&entry.event);
            force != nullptr && force->signal == signal)
            value = force->value;
    }
    return value;
}

void still_forced_section(Html& html, const Visit_record& record, const std::set<int>& forced,
                          const Report_facts& facts, const Report_words& word) {
    // With nothing forced, the whole box is left out, so its mere presence is the warning.
    if (forced.empty())
        return;
    // A one-cell table serves as the frame round the heading, the note and the inner table. It is
    // closed by hand at the end of the function, after the inner table's own table_end.
    html.raw("<table width=\"100%\" cellpadding=\"6\" cellspacing=\"0\" border=\"2\" style=\"border-color: "
             "#c00000; "
             "background-color: #fff0f0; color: #c00000;\"><tr><td>\n");
    html.heading("still-forced", word.still_forced, red);
    html.paragraph(word.still_forced_note);
    html.table_start({word.signal, word.name, word.value});
    // The set gives each signal once, in ascending order, however many sources named it.
    for (const int signal : forced) {
        // The recorded value is only the fallback: the current reading replaces it when there is
        // one and it yields a text. The range check protects the index into the signal set, since
        // the numbers in forced may also come from the record or from facts.forced_now, which
        // aren't limited here.
        std::string value = last_forced_value(record, signal);
        if (facts.now && signal >= 0 && signal < signal_count)
            value = trimmed((*facts.now)[signal].value_text().value_or(value));
        html.row({std::to_string(signal), signal_name(signal, facts.german), value}, red);
    }
    html.table_end();
    html.raw("</td></tr></table>\n");
}

void visit_section(Html& html, const Visit_record& record, const Report_facts& facts,
                   const Report_words& word) {
    html.heading("visit", word.visit);
    html.table_open();
    // Either pointer is null when the record has no such entry, and each use below tests for that
    // and prints the dash.
    const Visit_port* port = record.last_port();
    const Visit_controller* controller = record.last_controller();
    const std::string none = word.none;
    html.labelled(word.date, date_text(record.started(), word));
    html.labelled(word.start, moment_text(record.started(), word));
    // The start comes from the record and the end is the moment the report was made. Both are
    // printed with their date, so a visit that runs past midnight still reads correctly.
    html.labelled(word.end, moment_text(facts.made, word));
    html.labelled(word.program, "OVEX terminal " + facts.version);
    html.labelled(word.port, port != nullptr ? port->port : none);
    // A port can be known while its adapter has no description, so an empty text is treated like a
    // missing port.
    html.labelled(word.adapter, port != nullptr && !port->adapter.empty() ? port->adapter : none);
    html.labelled(word.controller, controller != nullptr ? controller->identity : none);
    html.labelled(word.scheme, controller != nullptr ? std::to_string(controller->scheme) : none);
    html.labelled(word.technician, facts.technician.empty() ? none : facts.technician);
    html.labelled(word.site, facts.site.empty() ? none : facts.site);
    html.table_end();
}

void actions_section(Html& html, const Visit_record& record, const Report_facts& facts,
                     const Report_words& word) {
    html.heading("actions", word.actions);
    html.table_start({word.time, word.action, word.detail, word.result});
    for (const Visit_entry& entry : record.entries()) {
        // The row gives the words, while visit_failure decides the colour from the event itself. A
        // translation can therefore change without affecting which rows turn red.
        const Action_row row = action_row(entry.event, facts.german);
        html.row({clock_text(entry.time), row.action, row.detail, row.result},
                 visit_failure(entry.event) ? red : nullptr);
    }
    html.table_end();
    // The table shows only the entries the record still holds, so the reader is told how many more
    // there were. The pattern's %zu requires dropped() to yield a std::size_t.
    if (record.dropped() > 0)
        html.paragraph(format(word.dropped, record.dropped()));
}

// The entry of the first whole read and of the last whole write, for their times and digests.
const Visit_entry* configuration_entry(const Visit_record& record, Visit_action action, bool last) {
    // Points into the record's own entries, so it relies on entries() handing out a reference, and
    // the result must not outlive the record or a change to it.
    const Visit_entry* found = nullptr;
    for (const Visit_entry& entry : record.entries()) {
        const auto* configuration = std::get_if<Visit_configuration>(&entry.event);
        // Counts only entries of the wanted action that succeeded and carry a transfer; an attempt
        // that failed or was recorded without one is passed over.
        if (configuration == nullptr || configuration->action != action || !configuration->ok ||
            !configuration->transfer)
            continue;
        found = &entry;
        // The first match ends the search, while for the last one the loop runs on and keeps
        // overwriting. With matches at positions 2, 5 and 9, last = false gives 2 and last = true
        // gives 9.
        if (!last)
            break;
    }
    return found;
}

// Accepts null and then prints nothing: the configuration bytes and the list of entries are kept
// separately, so the bytes may be present without a matching entry.
void configuration_line(Html& html, const char* what, const Visit_entry* entry, const Report_words& word) {
    if (entry == nullptr)
        return;
    // std::get throws if the event is of another type. Callers therefore have to pass entries from
    // configuration_entry, which returns Visit_configuration events only.
    const auto& configuration = std::get<Visit_configuration>(entry->event);
    html.paragraph(
        std::string(what) + ": " + moment_text(entry->time, word) +
        (configuration.window ? ", SHA-256 " + sha256_text(*configuration.window) : std::string()));
}

// Uses two sources: the record's stored windows give the bytes to compare, and its entries give
// the times and digests printed above the comparison.
void configuration_section(Html& html, const Visit_record& record, const Report_words& word) {
    html.heading("configuration", word.configuration);
    const std::optional<Config_window>& read = record.first_read();
    const std::optional<Config_window>& written = record.last_written();
    if (read)
        configuration_line(html, word.first_read, configuration_entry(record, Visit_action::read, false),
                           word);
    else
        html.paragraph(word.not_read);
    if (written)
        configuration_line(html, word.last_written, configuration_entry(record, Visit_action::write, true),
                           word);
    else
        html.paragraph(word.not_written);
    // Comparing needs both sides. Without either one, the sentences above have already told the
    // reader which is missing.
    if (!read || !written)
        return;
    // The same base goes to differing_ranges and to both range_bytes calls. They must agree on it,
    // or the bytes printed would not belong to the ranges listed.
    const std::uint32_t base = configuration_window.first_start();
    const std::vector<Differing_range> ranges = differing_ranges(*read, *written, base);
    // Equal configurations get a sentence in place of a table with headings and no rows.
    if (ranges.empty()) {
        html.paragraph(word.same);
        return;
    }
    html.table_start({word.range, word.bytes, word.read_bytes, word.written_bytes});
    // Shared by both columns, so the read and the written cell of a row are made under the same
    // limit.
    constexpr std::size_t shown_bytes = 32;
    for (const Differing_range& range : ranges)
        html.row({range_text(range), std::to_string(range.differing),
                  range_bytes(*read, base, range, shown_bytes),
                  range_bytes(*written, base, range, shown_bytes)});
    html.table_end();
}

void firmware_section(Html& html, const Visit_record& record, const Report_facts& facts,
                      const Report_words& word) {
    html.heading("firmware", word.firmware);
    // Tells whether the table has been opened. The headings are written at the first firmware
    // entry, and after the loop the flag selects between closing the table and the sentence that
    // there was none, so no empty or unclosed table is left behind.
    bool any = false;
    for (const Visit_entry& entry : record.entries()) {
        if (!std::holds_alternative<Visit_firmware>(entry.event))
            continue;
        if (!any)
            html.table_start({word.time, word.action, word.file, word.result});
        any = true;
        // The third column is headed as the file, but the cell holds the full detail of
        // firmware_row: the file first, then the port and the transfer.
        const Action_row row = action_row(entry.event, facts.german);
        html.row({clock_text(entry.time), row.action, row.detail, row.result},
                 visit_failure(entry.event) ? red : nullptr);
    }
    if (any)
        html.table_end();
    else
        html.paragraph(word.no_firmware);
}

// Pairs forces with their releases in a first pass and prints in a second, because a release is
// met only after its force has been listed. Rows stay in the order the forces were made.
void forces_section(Html& html, const Visit_record& record, const Report_facts& facts,
                    const std::set<int>& still_forced, const Report_words& word) {
    html.heading("forces", word.forces);
    struct Force_row {
        const Visit_entry* forced;
        // Empty until a release is found; the printing loop reads that as not released.
        std::string released;
    };
    std::vector<Force_row> rows;
    // Maps a signal to the index of its row awaiting release. Indexes are used because rows grows
    // while it is filled, and a pointer into it would dangle after a reallocation. Example: forces
    // on 7 and 9 make rows 0 and 1; the release of 7 fills in row 0 and erases 7, leaving 9 mapped
    // to row 1.
    std::map<int, std::size_t> open;
    for (const Visit_entry& entry : record.entries()) {
        if (std::holds_alternative<Visit_force>(entry.event)) {
            const int signal = std::get<Visit_force>(entry.event).signal;
            open[signal] = rows.size();
            rows.push_back({&entry, {}});
        } else if (const auto* release = std::get_if<Visit_release>(&entry.event)) {
            // A release with no open force in the record has no row to complete and is passed
            // over; it still appears among the actions.
            if (const auto found = open.find(release->signal); found != open.end()) {
                rows[found->second].released = clock_text(entry.time);
                open.erase(found);
            }
        }
    }
    if (rows.empty()) {
        html.paragraph(word.no_forces);
        return;
    }
    html.table_start({word.signal, word.name, word.value, word.forced_at, word.released_at});
    for (const Force_row& row : rows) {
        const auto& force = std::get<Visit_force>(row.forced->event);
        const bool open_now = row.released.empty();
        const bool held = open_now && still_forced.contains(force.signal);
        html.row({std::to_string(force.signal), signal_name(force.signal, facts.german), force.value,
                  clock_text(row.forced->time),
                  open_now ? std::string(word.still_forced_word) : row.released},
                 held ? red : nullptr);
    }
    html.table_end();
}

// Without a poll, or when the signal has no text for its value, the cell stays blank.
std::string value_of(const std::optional<T_signaly>& set, int signal) {
    if (!set)
        return {};
    return trimmed((*set)[signal].value_text().value_or(""));
}

// Takes the wording from csv_state and so needs the language flag itself, not the word table.
std::string state_of(const std::optional<T_signaly>& set, int signal, bool german_words) {
    if (!set)
        return {};
    return csv_state((*set)[signal], german_words);
}

void signals_section(Html& html, const Visit_record& record, const Report_facts& facts,
                     const Report_words& word) {
    html.heading("signals", word.signals);
    const std::optional<T_signaly>& first = record.first_poll();
    // One of the two polls is enough for a table. The columns of the missing one keep their
    // headings and stay blank.
    if (!first && !facts.now) {
        html.paragraph(word.no_signals);
        return;
    }
    // The time of the first poll is added only if there was one; otherwise the heading would show
    // a time that means nothing.
    const std::string first_heading =
        std::string(word.first_poll) + (first ? " " + clock_text(record.first_poll_time()) : std::string());
    const std::string now_heading = std::string(word.report_time) + " " + clock_text(facts.made);
    // The headings are written by hand because they span two columns each, which table_start can't
    // do. Number, name and two spans of two make six columns, and each row below must have six
    // cells.
    html.raw(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" style=\"border-collapse: "
        "collapse; border-color: #999999; font-size: 8pt;\">\n<tr style=\"background-color: #e8e8e8;\">"
        "<th align=\"left\">#</th><th align=\"left\">");
    html.text(word.name);
    html.raw("</th><th align=\"left\" colspan=\"2\">");
    html.text(first_heading);
    html.raw("</th><th align=\"left\" colspan=\"2\">");
    html.text(now_heading);
    html.raw("</th></tr>\n");
    // A second heading line, made as an ordinary row: two blanks under number and name, then value
    // and state for each poll.
    html.row({"", "", word.value, word.state, word.value, word.state});
    for (int signal = 0; signal < signal_count; ++signal) {
        // Spare slots have nothing to show. The numbers printed are catalogue positions, so they
        // jump where slots are left out.
        if (is_spare_slot(signal_catalogue()[static_cast<std::size_t>(signal)]))
            continue;
        // Red here follows the current reading alone, not the wider set from report_still_forced,
        // so without a current poll no row is red.
        const bool forced_now = facts.now && (*facts.now)[signal].force() != 0;
        html.row({std::to_string(signal), signal_name(signal, facts.german), value_of(first, signal),
                  state_of(first, signal, facts.german), value_of(facts.now, signal),
                  state_of(facts.now, signal, facts.german)},
                 forced_now ? red : nullptr);
    }
    html.table_end();
}

// Lists the events that visit_failure picks out, the same ones that are red in the table of
// actions. None is coloured here since all are failures, and the times carry the date because the
// list is read apart from the rest of the visit.
void errors_section(Html& html, const Visit_record& record, const Report_facts& facts,
                    const Report_words& word) {
    html.heading("errors", word.errors);
    bool any = false;
    for (const Visit_entry& entry : record.entries()) {
        if (!visit_failure(entry.event))
            continue;
        if (!any)
            html.table_start({word.time, word.action, word.detail, word.result});
        any = true;
        const Action_row row = action_row(entry.event, facts.german);
        html.row({moment_text(entry.time, word), row.action, row.detail, row.result});
    }
    if (any)
        html.table_end();
    else
        html.paragraph(word.no_errors);
}

} // namespace

// Unites three sources, so a signal counts as forced if any one of them says so: the record, the
// facts' own set, and a non-zero force in the current poll. For example {3}, {3, 8} and a poll
// with 12 forced give {3, 8, 12}. Leaning towards too many is deliberate in effect: a force known
// to one source only still gets its warning.
std::set<int> report_still_forced(const Visit_record& record, const Report_facts& facts) {
    std::set<int> forced = record.still_forced();
    forced.insert(facts.forced_now.begin(), facts.forced_now.end());
    // Without a current poll, the first two sources alone decide.
    if (facts.now) {
        for (int signal = 0; signal < signal_count; ++signal) {
            if ((*facts.now)[signal].force() != 0)
                forced.insert(signal);
        }
    }
    return forced;
}

std::string report_html(const Visit_record& record, const Report_facts& facts) {
    const Report_words& word = words_for(facts.german);
    // Worked out once and handed to both the warning box and the table of forces, so the two can't
    // disagree about what is still held.
    const std::set<int> forced = report_still_forced(record, facts);
    Html html;
    html.raw("<!DOCTYPE html>\n<html lang=\"");
    html.raw(word.language);
    html.raw("\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
    html.text(std::string(word.title) + " " + moment_text(facts.made, word));
    html.raw("</title>\n</head>\n<body style=\"font-family: Arial, 'Liberation Sans', sans-serif; font-size: "
             "9pt;\">\n<h1 style=\"font-size: 17pt;\">");
    html.text(word.title);
    html.raw("</h1>\n");
    // The warning comes directly after the title, ahead of the visit's details.
    still_forced_section(html, record, forced, facts, word);
    visit_section(html, record, facts, word);
    actions_section(html, record, facts, word);
    configuration_section(html, record, word);
    firmware_section(html, record, facts, word);
    forces_section(html, record, facts, forced, word);
    signals_section(html, record, facts, word);
    errors_section(html, record, facts, word);
    html.raw("</body>\n</html>\n");
    // Returns a copy, because str() refers to a buffer that ends with the local builder.
    return html.str();
}

// Zero-padded fields from year down to second make the names sort by time, and the time has no
// colons, which Windows doesn't allow in file names. 16 December 2026, 09:05:07 gives
// "ovex-report-2026-12-16-090507-", then the port as log_port_name writes it. Two reports for one
// port within the same second get the same name.
std::string report_file_name(const Log_time& time, std::string_view port) {
    return format("ovex-report-%04d-%02d-%02d-%02d%02d%02d-", time.year, time.month, time.day, time.hour,
                  time.minute, time.second) +
           log_port_name(port) + ".pdf";
}

} // namespace ovex
