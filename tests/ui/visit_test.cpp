// The visit on record as the window keeps it: every service and debug command and box a line of the record,
// the service report written as PDF and HTML and read back, the compare of two files, and the first-start
// hint. The controller is not needed here; the transfers are in the end-to-end tests.
#include "tests/ui/shell_fixture.h"

#include "app/Compare_win.h"
#include "app/Recorded_boxes.h"
#include "app/Report_dialog.h"
#include "app/Visit_commands.h"
#include "flash/Memory_windows.h"
#include "log/Visit_report.h"
#include "signals/TconfEdit.h"
#include "support/recording_message_box.h"
#include "support/recording_notes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <deque>
#include <map>

#ifndef _WIN32
#include "tests/flash/run_tool.h"
#endif

namespace ovex::test {
namespace {

namespace fs = std::filesystem;

constexpr Log_time morning{2026, 12, 16, 9, 5, 3, 42};

// A name with letters no 8-bit code page has all of reaches the window whole, on Windows too.
QString qt_path(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// The report as an XML reader sees it: a page that is not well-formed fails here, and so does any text the
// report did not escape.
struct Parsed_report {
    QString error;
    QString language;
    QStringList sections;
    // Each row's cells joined by " | ", by the section it stands in.
    std::map<QString, QStringList> rows;
    QString text;
    // The colour of the section headings that have one.
    std::map<QString, QString> heading_colours;
};

Parsed_report parse_report(const std::string& html) {
    Parsed_report parsed;
    QXmlStreamReader reader(QByteArray::fromStdString(html));
    QString section;
    // The rows being read, innermost last: a row that holds a table of its own is the frame around it.
    struct Row {
        QStringList cells;
        QString cell;
        bool framing = false;
    };
    std::vector<Row> rows;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (name == "html")
                parsed.language = reader.attributes().value("lang").toString();
            if (name == "h2") {
                section = reader.attributes().value("id").toString();
                parsed.sections << section;
                const QString style = reader.attributes().value("style").toString();
                if (style.contains("color:"))
                    parsed.heading_colours[section] = style.section("color:", 1).section(';', 0, 0).trimmed();
            }
            if (name == "table" && !rows.empty())
                rows.back().framing = true;
            if (name == "tr")
                rows.emplace_back();
            if ((name == "td" || name == "th") && !rows.empty())
                rows.back().cell.clear();
        } else if (reader.isEndElement()) {
            const QString name = reader.name().toString();
            if ((name == "td" || name == "th") && !rows.empty())
                rows.back().cells << rows.back().cell;
            if (name == "tr" && !rows.empty()) {
                if (!rows.back().framing)
                    parsed.rows[section] << rows.back().cells.join(" | ");
                rows.pop_back();
            }
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            parsed.text += reader.text();
            if (!rows.empty())
                rows.back().cell += reader.text();
        }
    }
    if (reader.hasError())
        parsed.error = reader.errorString() + " at line " + QString::number(reader.lineNumber());
    return parsed;
}

QStringList expected_sections(bool forced) {
    QStringList sections;
    for (const char* id : report_sections)
        sections << id;
    if (!forced)
        sections.removeFirst();
    return sections;
}

T_signal on_off(bool on, std::uint8_t force) {
    T_signal record;
    record.set_kind(kind_onoff);
    record.set_state(state_ok);
    record.set_value(on ? 1 : 0);
    record.set_force(force);
    return record;
}

// Entries as the window and, once forcing is wired, the signal display hand them in; texts that would break
// a page that did not escape them.
Visit_record fed_record() {
    Visit_record record(morning);
    record.add(morning,
               Visit_port{Port_change::opened, "COM7", "FT232R USB UART, FTDI (0403:6001)", "COM7 opened"});
    record.add(morning, Visit_controller{"MIV <&> 1.0\x01", 3});
    record.add(morning, Visit_wifi{"Kotelna & <dvůr>", "WPA2"});
    record.add(morning, Visit_force{42, "ON"});
    record.add(morning, Visit_force{5, "55.0"});
    record.add(morning, Visit_release{5});
    record.add(morning,
               Visit_box{Message_kind::error, "Writing to the device", "The write stopped\nat 0x6000."});
    record.add(morning,
               Visit_port{Port_change::lost, "COM7", "", "COM7 closed: the controller stopped answering"});
    Config_window read(0x4000, 0x11);
    Config_window written = read;
    written[0x10] = 0x22;
    written[0x2000] = 0x33;
    Transfer_outcome whole;
    whole.first = 0x5000;
    whole.last_end = 0x9000;
    whole.bytes = 0x4000;
    whole.blocks = 64;
    record.add(morning, Visit_configuration{Visit_action::read, "", "COM7", whole, true,
                                            sha256(read.data(), read.size()), false});
    record.keep_read_configuration(read);
    whole.operation = Transfer_outcome::Operation::write;
    record.add(morning, Visit_configuration{Visit_action::write, "a.miv1", "COM7", whole, true,
                                            sha256(written.data(), written.size()), false});
    record.keep_written_configuration(written);
    return record;
}

// The report read back in both languages: every section in its place, the red box at the top naming the
// signal still forced, the words of the language, the texts as they were.
TEST(Visit_report, TheReportReadsBackWithEverySectionAndTheForcedSignalAtTheTop) {
    const Visit_record record = fed_record();
    const struct {
        bool german;
        const char* language;
        const char* title;
        const char* forced_name;
        const char* lost;
    } cases[] = {
        {false, "cs", "Servisní protokol", "SERVO 1 OTEVÍRÁ/ZAVÍRÁ", "Spojení ztraceno"},
        {true, "de", "Servicebericht", "MISCHER HK 1 AUF/ZU", "Verbindung verloren"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Report_facts facts;
        facts.german = c.german;
        facts.version = "0.1";
        facts.technician = "Jiří Novák";
        facts.made = {2026, 12, 16, 11, 0, 0, 0};
        Parsed_report report = parse_report(report_html(record, facts));
        ASSERT_TRUE(report.error.isEmpty()) << report.error.toStdString();
        EXPECT_EQ(report.language, c.language);
        EXPECT_EQ(report.sections, expected_sections(true));
        EXPECT_TRUE(report.text.startsWith(c.title)) << report.text.left(80).toStdString();
        EXPECT_EQ(report.heading_colours["still-forced"], "#c00000");
        EXPECT_EQ(report.rows["still-forced"].mid(1), QStringList{QString("42 | ") + c.forced_name + " | ON"})
            << "the released signal 5 is not among them";
        EXPECT_TRUE(report.text.contains("Kotelna & <dvůr>"));
        EXPECT_TRUE(report.text.contains("MIV <&> 1.0"));
        EXPECT_TRUE(report.text.contains("FT232R USB UART, FTDI (0403:6001)"));
        EXPECT_TRUE(report.text.contains("Jiří Novák"));
        // The configuration as read against as written: two ranges, each with its bytes.
        EXPECT_EQ(report.rows["configuration"].mid(1),
                  (QStringList{"0x5010-0x5010 | 1 | 11 | 22", "0x7000-0x7000 | 1 | 11 | 33"}));
        // Errors: the error box and the lost port, not the plain ones.
        ASSERT_EQ(report.rows["errors"].size(), 3);
        EXPECT_TRUE(report.rows["errors"][2].contains(c.lost)) << report.rows["errors"][2].toStdString();
    }
}

// The controller's set may carry a force the record never saw (forced before the program started): it
// stands at the top too; with nothing forced there is no such section.
TEST(Visit_report, ASignalTheControllerReportsForcedStandsAtTheTopAndNoneLeavesTheSectionOut) {
    Visit_record record(morning);
    Report_facts facts;
    facts.made = morning;
    EXPECT_EQ(parse_report(report_html(record, facts)).sections, expected_sections(false));
    facts.now = T_signaly();
    (*facts.now)[43] = on_off(true, 1);
    Parsed_report report = parse_report(report_html(record, facts));
    EXPECT_EQ(report.sections, expected_sections(true));
    ASSERT_EQ(report.rows["still-forced"].size(), 2);
    EXPECT_TRUE(report.rows["still-forced"][1].startsWith("43 | "))
        << report.rows["still-forced"][1].toStdString();
}

class Visit : public Shell_test {
protected:
    void start_recorded(const std::string& settings = {}) {
        start(settings);
        globals->notes.bind(&notes);
        globals->box.bind(&box);
        form().set_dialog_runner([this](QFileDialog&) -> std::optional<QString> {
            if (answers.empty())
                return std::nullopt;
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    std::vector<std::string> records_since(std::size_t from) const {
        return std::vector<std::string>(notes.records.begin() + static_cast<std::ptrdiff_t>(from),
                                        notes.records.end());
    }

    // A configuration file whose window holds fill, with the bytes of changes on it.
    QString configuration_file(const std::string& name, std::uint8_t fill,
                               const std::vector<std::pair<std::uint32_t, std::uint8_t>>& changes) {
        Recording_message_box quiet;
        T_flash image(quiet);
        std::fill(image.at(0x5000), image.at(0x9000), fill);
        for (const auto& [address, byte] : changes)
            *image.at(address) = byte;
        const fs::path file = dir / name;
        EXPECT_TRUE(image.save_file(file, configuration_window));
        return QString::fromStdString(file.string());
    }

    Recording_notes notes;
    Recording_message_box box;
    std::deque<QString> answers;
};

// Every service and debug command leaves its line; the key typed for the Wi-Fi never does.
TEST_F(Visit, EachServiceAndDebugCommandIsALineOfTheRecord) {
    start_recorded();
    form().set_clock([] { return Local_time{13, 5, 9, 14, 12, 2026}; });
    form().wifi_SSID->setText(QStringLiteral("Kotelna"));
    form().wifi_key->setText(QStringLiteral("Tajne&Heslo9"));
    form().wifi_security->setCurrentText(QStringLiteral("WPA2"));
    TOknoDebug& debug = windows->OknoDebug;
    const struct {
        QPushButton* button;
        const char* line;
    } cases[] = {
        {form().wifi_write_btn, "Wi-Fi settings sent: SSID Kotelna, security WPA2"},
        {form().Button1, "Clock set: 2026-12-14 13:05:09"},
        {form().sensor_detection, "Sensor detection: all sensors"},
        {form().sensor_detection_int2, "Sensor detection: RF sensor int2"},
        {debug.BT_ZdDeakDotaz, "Debug command ZD deaktivace dotaz: command 44, no data"},
        {debug.BT_ZdNahodit, "Debug command ZD nahodit: command 44, 1 byte: 02"},
        {debug.BT_KonfWrInst,
         "Debug command Konf WR inst: command 36, 256 bytes: 00 00 00 00 00 00 00 00 ..."},
        {debug.SetSch120, "Debug command SetSch 120: command 48, 2 bytes: 78 00"},
    };
    for (const auto& c : cases) {
        const std::size_t before = notes.records.size();
        c.button->click();
        EXPECT_EQ(records_since(before), std::vector<std::string>{c.line}) << c.line;
    }
    const std::size_t before = notes.records.size();
    form().protokol2->click();
    form().protokol2->click();
    EXPECT_EQ(records_since(before), (std::vector<std::string>{"Protocol 2 on", "Protocol 2 off"}));
    for (const std::string& line : notes.records)
        EXPECT_EQ(line.find("Tajne"), std::string::npos) << line;
    const std::string report = form().visit().report_html("", "");
    EXPECT_EQ(report.find("Tajne"), std::string::npos);
    EXPECT_NE(report.find("Kotelna"), std::string::npos);
}

// A box the program shows goes on the record before it is shown.
TEST_F(Visit, EveryBoxShownIsRecorded) {
    start_recorded();
    // As the program binds its boxes, with the recording box where the modal one would be.
    Recorded_boxes boxes(box, form().visit());
    globals->box.bind(&boxes);
    answers = {QString::fromStdString((dir / "no folder" / "a.miv1").string())};
    form().config_pis_soubor->click();
    globals->box.bind(&box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File write error occurred!");
    ASSERT_GE(notes.records.size(), 2u);
    EXPECT_TRUE(notes.records[notes.records.size() - 2].ends_with("a.miv1: failed"));
    EXPECT_TRUE(notes.records.back().starts_with("Error box: File write error occurred! ("))
        << notes.records.back();
}

// The technician's name and the site are kept for the next visit; both files are written in a folder with
// Czech letters; the report names the signal still forced at the top, and the PDF shows it in red.
TEST_F(Visit, TheServiceReportIsWrittenAsPdfAndHtmlAndItsNamesAreKept) {
    start_recorded();
    form().wifi_SSID->setText(QStringLiteral("Kotelna"));
    form().wifi_key->setText(QStringLiteral("Tajne&Heslo9"));
    form().wifi_write_btn->click();
    form().visit().force_confirmed(Force_news{Force_news::What::forced, 42, on_off(true, 1)});
    const fs::path folder = dir.path() / u8"protokoly Příliš žluťoučký";
    fs::create_directories(folder);
    const fs::path pdf_path = folder / u8"návštěva.pdf";
    const fs::path html_path = folder / u8"návštěva.html";
    const QString pdf = qt_path(pdf_path);
    QString proposed;
    form().visit_commands().set_report_runner([&](Report_dialog& dialog) {
        proposed = dialog.file->text();
        dialog.technician->setText(QStringLiteral("Jiří Novák"));
        dialog.site->setText(QStringLiteral("Kotelna, Brno"));
        dialog.file->setText(pdf);
        return true;
    });
    form().visit_commands().ServiceReport1->trigger();
    EXPECT_TRUE(box.shown.empty()) << box.shown.front().text;
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith("ovex-report-")) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith("-no-port.pdf")) << proposed.toStdString();

    const std::string pdf_bytes = read_file(pdf_path);
    EXPECT_TRUE(pdf_bytes.starts_with("%PDF-")) << pdf_bytes.substr(0, 16);
    EXPECT_NE(pdf_bytes.find("%%EOF"), std::string::npos) << "complete";
    Parsed_report report = parse_report(read_file(html_path));
    ASSERT_TRUE(report.error.isEmpty()) << report.error.toStdString();
    EXPECT_EQ(report.language, "de") << "the window's language";
    EXPECT_EQ(report.sections, expected_sections(true));
    EXPECT_TRUE(report.rows["still-forced"].mid(1).join("").startsWith("42 | MISCHER HK 1 AUF/ZU"));
    EXPECT_TRUE(report.text.contains("Kotelna, Brno"));
    EXPECT_FALSE(report.text.contains("Tajne"));
    EXPECT_EQ(notes.records.back(), "Service report written: " + QDir::toNativeSeparators(pdf).toStdString());

#ifndef _WIN32
    // Rendered as a viewer shows it: text where it should be, and the red box at the top of the first page.
    const std::string text_file = (dir / "report.txt").string();
    ASSERT_EQ(run_tool({"pdftotext", "-layout", pdf_path.string(), text_file}), 0);
    const std::string text = read_file(text_file);
    EXPECT_NE(text.find("Servicebericht"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Jiří Novák"), std::string::npos) << "Czech letters in the PDF's fonts";
    EXPECT_LT(text.find("Noch erzwungene Signale"), text.find("Besuch")) << text.substr(0, 400);
    ASSERT_EQ(run_tool({"pdftoppm", "-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile",
                        pdf_path.string(), (dir / "page").string()}),
              0);
    const QImage page(QString::fromStdString((dir / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    int red = 0;
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor colour = page.pixelColor(x, y);
            red += colour.red() > 150 && colour.green() < 90 && colour.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 50) << "the still-forced box in red near the top";
#endif

    end_program();
    start_recorded();
    QString technician;
    QString site;
    form().visit_commands().set_report_runner([&](Report_dialog& dialog) {
        technician = dialog.technician->text();
        site = dialog.site->text();
        return false;
    });
    form().visit_commands().ServiceReport1->trigger();
    EXPECT_EQ(technician, "Jiří Novák") << "kept for the next visit";
    EXPECT_EQ(site, "Kotelna, Brno");
}

TEST_F(Visit, AReportThatCannotBeWrittenSaysSoAndIsRecorded) {
    start_recorded();
    const QString pdf = QString::fromStdString((dir / "missing folder" / "r.pdf").string());
    form().visit_commands().set_report_runner([&](Report_dialog& dialog) {
        dialog.file->setText(pdf);
        return true;
    });
    form().visit_commands().ServiceReport1->trigger();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].kind, Message_kind::error);
    EXPECT_TRUE(box.shown[0].text.starts_with("The service report could not be written: "))
        << box.shown[0].text;
    EXPECT_TRUE(notes.records.back().starts_with("Service report not written: ")) << notes.records.back();
}

// Two files with known differences: where, how many bytes, both sides; the image is not touched.
TEST_F(Visit, TwoFilesAreComparedWithoutTouchingTheImage) {
    start_recorded();
    const QString first = configuration_file("a.miv1", 0x11, {{0x5010, 0x00}});
    const QString second =
        configuration_file("b.miv1", 0x11, {{0x6000, 0xA0}, {0x6001, 0xA1}, {0x6003, 0xA3}});
    const std::vector<std::uint8_t> image_before = globals->service.image_window(configuration_window);
    answers = {first, second};
    form().visit_commands().CompareFiles1->trigger();
    ASSERT_TRUE(box.shown.empty()) << box.shown.front().text;
    Compare_win* compare = form().visit_commands().compare_window();
    ASSERT_NE(compare, nullptr);
    const QString text = compare->comparison->toPlainText();
    EXPECT_TRUE(
        text.startsWith("file a.miv1 and file b.miv1 differ: 4 bytes in 2 ranges from 0x5000 to 0x8FFF."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n0x5010-0x5010: 1 byte differs\n"));
    EXPECT_TRUE(text.contains("\n0x6000-0x6003: 3 bytes differ\n"));
    EXPECT_TRUE(text.contains("0x6000    11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11   A0 A1 11 A3 11"))
        << text.toStdString();
    EXPECT_EQ(globals->service.image_window(configuration_window), image_before);
    EXPECT_EQ(notes.records.back(), "Compare file " + QDir::toNativeSeparators(first).toStdString() +
                                        " with file " + QDir::toNativeSeparators(second).toStdString() +
                                        ": 4 bytes differ in 2 ranges");

    // A file that does not load is told by the image's own box, and no comparison is made.
    write_file(dir / "broken.miv1", "S3 not a record\r\n");
    answers = {first, QString::fromStdString((dir / "broken.miv1").string())};
    form().visit_commands().CompareFiles1->trigger();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File read error occurred!");
    EXPECT_TRUE(notes.records.back().ends_with(": not made: a file could not be loaded"))
        << notes.records.back();
}

// Without a controller there is nothing to read: the command says so rather than waiting out its time-outs.
TEST_F(Visit, ACompareWithTheControllerNeedsAnOpenPort) {
    start_recorded();
    form().visit_commands().CompareController1->trigger();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "No controller is connected: its configuration cannot be read.");
    EXPECT_FALSE(globals->service.busy());
}

// On a first start nothing names a port: the status bar says where to choose it, in the window's language,
// until one is chosen.
TEST_F(Visit, AFirstStartSaysWhereToChooseThePortUntilOneIsChosen) {
    start_recorded();
    form().Timer1Timer();
    QLabel* hint = form().visit().first_start_hint;
    ASSERT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), "Wählen Sie den Port des Reglers in der Liste Kommunikation.");
    form().nemecke_texty->click();
    EXPECT_EQ(hint->text(), "Vyberte port regulátoru v seznamu Komunikace.");
    form().com_number->addItem(QStringLiteral("COM97"));
    Q_EMIT form().com_number->activated(form().com_number->count() - 1);
    form().Timer1Timer();
    EXPECT_TRUE(hint->isHidden());
    end_program();

    start_recorded("[com]\ncom=COM97\n");
    form().Timer1Timer();
    EXPECT_TRUE(form().visit().first_start_hint->isHidden()) << "a port named in the settings";
}

} // namespace
} // namespace ovex::test
