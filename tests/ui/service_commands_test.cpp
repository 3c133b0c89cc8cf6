/*
 * Checks the Wi-Fi and clock payload builders on their own, then drives the main window and
 * compares the frame that reaches the wire with one assembled here. Expected payloads are laid out
 * from literal offsets rather than by calling the builders, so a shifted field shows up as a
 * difference. A Wi-Fi text passes two byte limits, one while it is typed into its box and one when
 * the payload is built, and both are tested. Each wire test connects first, then sets up the form,
 * then clicks while the frames are being collected. The last test turns on the trace and the log
 * file, sends a key, ends the program and searches everything written for that key.
 */
#include "tests/ui/service_wire_fixture.h"

#include "app/Service_payloads.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace ovex::test {
namespace {

// The payload written out from the field layout: each text at its offset, every other byte zero.
Bytes layout_payload(const QString& security, const QString& ssid, const QString& key, const QString& ip) {
    // The four fields fill the 256 bytes exactly: 10 for the security type, 34 for the SSID, 65
    // for the key and 147 for the address, each including its closing zero byte.
    Bytes payload(256, 0);
    const auto put = [&](const QString& text, std::size_t offset) {
        const QByteArray bytes = text.toLocal8Bit();
        // Nothing is cut here, so callers pass texts that already fit. A longer one would run into
        // the next field, or past the end of the payload for the last field.
        std::copy(bytes.begin(), bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    put(security, 0);
    put(ssid, 10);
    put(key, 44);
    put(ip, 109);
    return payload;
}

QString repeated(char letter, int count) {
    return QString(count, QLatin1Char(letter));
}

// Types the text key by key, as a keyboard with the characters on it would; QTest's own typing takes
// ASCII only.
void type(QWidget* box, const QString& text) {
    // Steps through UTF-16 units, one click for each, so a character that needs a surrogate pair
    // would arrive as two keystrokes. The characters used here are one unit each. An empty text
    // sends nothing.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

const QString euro = QString::fromUtf8("\u20AC");    // more than one byte in the 8-bit encoding
const QString e_acute = QString::fromUtf8("\u00E9"); // two bytes in UTF-8

// ----- the payload builders on their own -----

struct Payload_case {
    const char* name;
    Wifi_texts texts;
    Bytes expected;
};

// Takes plain byte strings and offsets, so the builder cases depend neither on Qt nor on the
// system's 8-bit encoding.
Bytes with_texts(std::initializer_list<std::pair<std::size_t, std::string>> texts) {
    Bytes payload(256, 0);
    for (const auto& [offset, text] : texts)
        std::copy(text.begin(), text.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset));
    return payload;
}

TEST(Wifi_payload_builder, each_text_stays_inside_its_field_with_its_zero_byte) {
    // Longer than the whole 256-byte payload, so each of the four fields has to be cut.
    const std::string long_text(300, 'x');
    const Payload_case cases[] = {
        {"auto_is_an_empty_field", {"AUTO", "", "", ""}, Bytes(256, 0)},
        {"auto_is_matched_exactly", {"auto", "", "", ""}, with_texts({{0, "auto"}})},
        {"all_four",
         {"WPA2", "home", "xy", "10.0.0.1,80"},
         with_texts({{0, "WPA2"}, {10, "home"}, {44, "xy"}, {109, "10.0.0.1,80"}})},
        // Too long for every field: cut one short of the field, so the next field starts clean.
        {"over_long",
         {long_text, long_text, long_text, long_text},
         with_texts({{0, std::string(9, 'x')},
                     {10, std::string(33, 'x')},
                     {44, std::string(64, 'x')},
                     {109, std::string(146, 'x')}})},
    };
    for (const Payload_case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wifi_payload payload = wifi_payload(c.texts);
        // Compares the complete payload, so a stray byte between or behind the texts fails as well
        // as a wrong text.
        EXPECT_EQ(Bytes(payload.begin(), payload.end()), c.expected);
    }
}

TEST(Clock_payload_builder, hour_minute_second_day_month_and_the_year_within_its_century) {
    struct Case {
        Local_time time;
        Clock_payload expected;
    };
    // The year is sent as its last two digits: 2026 gives 26, while 2000 and 2100 both give 0. The
    // year 2100 has no 29 February, so the last case also shows that the builder passes day and
    // month on without checking the calendar.
    const Case cases[] = {
        {{13, 5, 9, 14, 12, 2026}, {13, 5, 9, 14, 12, 26}},
        {{0, 0, 0, 1, 1, 2000}, {0, 0, 0, 1, 1, 0}},
        {{23, 59, 59, 31, 12, 2099}, {23, 59, 59, 31, 12, 99}},
        {{12, 0, 0, 29, 2, 2100}, {12, 0, 0, 29, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clock_payload(c.time), c.expected) << c.time.year;
}

// ----- the main window's commands, at the wire -----

// What the user does in the Wi-Fi boxes: picks a list item (by arrow keys) or types a security type, and
// types the three texts. The expected texts are what the boxes hold afterwards: a keystroke that would
// push a text past its field is refused.
struct Wifi_case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int pick = -1; // list item chosen with the Down key; -1: none
    // Empty leaves the box on its list item. Otherwise the text replaces what the box holds.
    QString security_typed;
    QString ssid_typed;
    QString key_typed;
    QString ip_typed;
    // What the box shows, not what is sent: AUTO stays visible here but goes out as an empty
    // field.
    QString security;
    QString ssid;
    QString key;
    QString ip;
};

// The limits count bytes, not characters. With a three-byte euro sign, 31 + 3 = 34 bytes is one
// over the SSID's 33, so the whole character is refused and 31 letters remain, while 30 + 3 = 33
// just fits. The pick of 7 depends on the order of the list: seven steps down from AUTO must land
// on WPA2.
std::vector<Wifi_case> wifi_cases() {
    return {
        {"auto_with_empty_boxes", -1, {}, {}, {}, {}, "AUTO", {}, {}, {}},
        {"wpa2_home_and_a_two_character_key", 7, {}, "home", "xy", {}, "WPA2", "home", "xy", {}},
        {"typed_security_type_and_address",
         -1,
         "MYSEC",
         "net",
         {},
         "192.168.1.10,5000",
         "MYSEC",
         "net",
         {},
         "192.168.1.10,5000"},
        {"every_text_at_its_byte_limit_and_one_more_refused", -1, repeated('s', 10), repeated('n', 34),
         repeated('k', 65), repeated('i', 147), repeated('s', 9), repeated('n', 33), repeated('k', 64),
         repeated('i', 146)},
        {"multi_byte_character_that_would_cross_the_edge", -1, repeated('s', 8) + euro,
         repeated('n', 31) + euro, repeated('k', 63) + e_acute, repeated('i', 145) + e_acute,
         repeated('s', 8), repeated('n', 31), repeated('k', 63), repeated('i', 145)},
        {"multi_byte_character_that_ends_at_the_edge", -1, repeated('s', 9 - 3) + euro,
         repeated('n', 30) + euro, repeated('k', 62) + e_acute, repeated('i', 144) + e_acute,
         repeated('s', 6) + euro, repeated('n', 30) + euro, repeated('k', 62) + e_acute,
         repeated('i', 144) + e_acute},
    };
}

class Wifi_write : public Service_wire, public testing::WithParamInterface<Wifi_case> {};

TEST_P(Wifi_write, sends_command_100_with_the_256_byte_payload) {
    // In an encoding where the euro sign is a single byte, 31 letters and the sign would fit the
    // SSID field, and the expected refusals would be wrong. The test stops here instead of
    // reporting misleading differences.
    ASSERT_EQ(euro.toLocal8Bit().size(), 3) << "these cases count the bytes of a UTF-8 system";
    ASSERT_EQ(e_acute.toLocal8Bit().size(), 2);
    const Wifi_case& c = GetParam();
    connect();
    TSDIAppForm& window = form();
    ASSERT_EQ(window.wifi_security->currentText(), "AUTO");
    ASSERT_EQ(window.wifi_key->echoMode(), QLineEdit::Password) << "the key is masked";

    // A combo box has a line edit only while it is editable, so both the arrow keys and the typing
    // below rely on that.
    QLineEdit* security = window.wifi_security->lineEdit();
    for (int step = 0; step < c.pick; ++step)
        QTest::keyClick(security, Qt::Key_Down);
    if (!c.security_typed.isEmpty()) {
        // The box starts with AUTO in it, and typed text would be added to that.
        security->clear();
        type(security, c.security_typed);
    }
    type(window.wifi_SSID, c.ssid_typed);
    type(window.wifi_key, c.key_typed);
    type(window.wifi_IP, c.ip_typed);
    // The boxes are checked before anything is sent, so a failure here points to the typing limits
    // and a failure at the frame to the payload or the sending.
    EXPECT_EQ(window.wifi_security->currentText(), c.security);
    EXPECT_EQ(window.wifi_SSID->text(), c.ssid);
    EXPECT_EQ(window.wifi_key->text(), c.key);
    EXPECT_EQ(window.wifi_IP->text(), c.ip);

    // Mirrors the rule that AUTO is sent as a field of zero bytes.
    const QString sent_security = c.security == "AUTO" ? QString() : c.security;
    const Bytes expected = expected_frame(100, layout_payload(sent_security, c.ssid, c.key, c.ip));
    EXPECT_EQ(wire_frame_of([&] { click(window.wifi_write_btn); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Wifi_write, testing::ValuesIn(wifi_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A text the program puts into a box is not checked as it is typed; what is sent still fits its field,
// and a character is never sent in part.
TEST_F(Service_wire, wifi_texts_set_by_the_program_are_cut_at_whole_characters) {
    connect();
    // The SSID field takes 33 bytes. The letters use 32, so only one of the sign's three bytes
    // would fit: the text ends before the sign, and the tail is dropped with it. The key of 70
    // letters is cut to 64.
    form().wifi_SSID->setText(repeated('n', 32) + euro + "tail");
    form().wifi_key->setText(repeated('k', 70));
    const Bytes expected = expected_frame(100, layout_payload({}, repeated('n', 32), repeated('k', 64), {}));
    EXPECT_EQ(wire_frame_of([&] { click(form().wifi_write_btn); }), expected);
}

TEST_F(Service_wire, set_time_sends_the_injected_local_time) {
    connect();
    struct Case {
        Local_time time;
        Bytes data;
    };
    const Case cases[] = {
        {{13, 5, 9, 14, 12, 2026}, {13, 5, 9, 14, 12, 26}},
        {{0, 0, 0, 1, 1, 2000}, {0, 0, 0, 1, 1, 0}},
        {{23, 59, 59, 31, 12, 2099}, {23, 59, 59, 31, 12, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.year);
        int reads = 0;
        // Set anew in each round, because the lambda refers to that round's case and counter.
        form().set_clock([&] {
            ++reads;
            return c.time;
        });
        EXPECT_EQ(wire_frame_of([&] { click(form().Button1); }), expected_frame(21, c.data));
        // With a single read all six values belong to the same moment. Two reads around midnight
        // could pair hour 23 with the next day's date.
        EXPECT_EQ(reads, 1) << "the time is read once per click";
    }
}

TEST_F(Service_wire, each_sensor_detection_button_sends_its_target_byte) {
    connect();
    struct Case {
        QPushButton* button;
        const char* caption;
        std::uint8_t target;
    };
    const Case cases[] = {
        {form().sensor_detection, "Sensor detection", 0},
        {form().sensor_detection_int1, "RF sens. int1 det.", 1},
        {form().sensor_detection_int2, "RF sens. int2 det.", 2},
        {form().sensor_detection_ext, "RF sens. ext det.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Ties the target byte to the caption the user reads, so two buttons with swapped captions
        // fail even if each still sends its own byte.
        EXPECT_EQ(c.button->text(), c.caption);
        // The braces make a payload of one byte, also for target 0. Parentheses would take the
        // target as a count of zero bytes.
        EXPECT_EQ(wire_frame_of([&] { click(c.button); }), expected_frame(51, Bytes{c.target}));
    }
}

TEST_F(Service_wire, protokol2_switches_the_framing_of_the_next_frames_and_back) {
    connect();
    // A fixed time gives all three frames the same payload, so they differ only in their framing.
    form().set_clock([] { return Local_time{13, 5, 9, 14, 12, 2026}; });
    const Bytes time{13, 5, 9, 14, 12, 26};
    ASSERT_FALSE(form().protokol2->isChecked());
    // The expected frames below carry the sequence numbers 0 and 1, which holds only if counting
    // starts from 0.
    ASSERT_EQ(globals->link.sequence, 0);

    set_protocol2(true);
    const Bytes first = wire_frame_of([&] { click(form().Button1); });
    const Bytes second = wire_frame_of([&] { click(form().Button1); });
    EXPECT_EQ(first, sim::test::wire_frame(21, time, sim::test::sim_address, 0));
    EXPECT_EQ(second, sim::test::wire_frame(21, time, sim::test::sim_address, 1));

    set_protocol2(false);
    // Back in the normal framing, the expected frame is built without an address or a sequence
    // number.
    EXPECT_EQ(wire_frame_of([&] { click(form().Button1); }), sim::test::wire_frame(21, time));
}

// ----- the key is never written anywhere -----

// Bytes as the terminal's hex column shows them.
std::string hex_cells(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High digit first, then a space after every byte, the last one included: 7E 7D becomes
        // "7E 7D ". The expected trace line relies on that closing space.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

// The parameter is true for the protocol 2 framing and false for the normal one.
class Wifi_key_hidden : public Service_wire, public testing::WithParamInterface<bool> {};

QStringList lines_of(const QPlainTextEdit* pane) {
    // Splitting an empty text would give one empty line. The count taken before logging would then
    // be 1 instead of 0, and the first line written afterwards would be skipped.
    return pane->document()->isEmpty() ? QStringList() : pane->toPlainText().split(QLatin1Char('\n'));
}

// The log file's pane lines, their stamp and port taken off: the frame lines and the text lines.
struct Logged {
    QStringList frames;
    QStringList text;
    // The program's own lines: the visit on record.
    QStringList records;
};

Logged logged_lines(const std::string& file) {
    Logged logged;
    const QString prefix = QStringLiteral("COM7 ");
    for (QString line : QString::fromUtf8(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.mid(24); // "2026-12-16 09:05:03.042 "
        // A plain expectation, since a function that returns a value cannot use the ASSERT macros.
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
        line = line.mid(prefix.size());
        // Lines are sorted by the tag behind the port. Those starting with "=== " are dropped, and
        // whatever has no known tag counts as a frame, so an unexpected line makes the comparison
        // with the pane fail.
        if (line.startsWith(QStringLiteral("txt ")))
            logged.text << line.mid(4);
        else if (line.startsWith(QStringLiteral("ovex ")))
            logged.records << line.mid(5);
        else if (!line.startsWith(QStringLiteral("=== ")))
            logged.frames << line;
    }
    return logged;
}

TEST_P(Wifi_key_hidden,
       from_the_trace_line_with_headers_and_hex_the_log_file_the_settings_file_and_the_output) {
    const bool protocol2 = GetParam();
    // The searches below look for this text anywhere in the output, so it must be one that does
    // not turn up by chance in other lines.
    const QString key = QStringLiteral("~}|{Zq");
    const std::string key_text = key.toStdString();
    const std::string key_hex = hex_cells(Bytes(key_text.begin(), key_text.end()));

    connect(true);
    Tlog_win& terminal = windows->log_win;
    click(terminal.psat_hex);
    click(terminal.psat_hlavicky);
    click(terminal.jen_prijem);
    // A click toggles a box, so the resulting state depends on how it started. These checks make
    // sure the trace really shows headers and hex, without which finding no key would prove
    // little.
    ASSERT_TRUE(terminal.psat_hex->isChecked() && terminal.psat_hlavicky->isChecked());
    ASSERT_FALSE(terminal.jen_prijem->isChecked());
    // Taken before the log file is switched on, so that the pane lines from here on can be
    // compared with the lines in the file.
    const qsizetype frames_before_log = lines_of(terminal.log).size();
    const qsizetype texts_before_log = lines_of(terminal.txt).size();
    click(terminal.log_file);
    ASSERT_TRUE(terminal.log_file->isChecked());
    set_protocol2(protocol2);
    type(form().wifi_SSID, "home");
    type(form().wifi_key, key);

    // Everything the program writes from the click to its end, checked once the output is back.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::vector<Bytes> frames = collect_frames([&] { click(form().wifi_write_btn); });
    const QString log_pane = terminal.log->toPlainText();
    const QString text_pane = terminal.txt->toPlainText();
    const QStringList frames_logged = lines_of(terminal.log).mid(frames_before_log);
    const QStringList texts_logged = lines_of(terminal.txt).mid(texts_before_log);
    // Ended while the output is still captured, and before the log and settings files are read, so
    // what the program writes on its way out is searched too.
    end_program();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    ASSERT_EQ(frames.size(), 1u);
    const Bytes& frame = frames.front();
    // In the normal framing 21 bytes stand before the 256 of the payload and 2 after it, 279 in
    // all. Protocol 2 has one more in front, which also moves the payload's start from 21 to 22.
    ASSERT_EQ(frame.size(), protocol2 ? 280u : 279u);
    const std::size_t data = protocol2 ? 22 : 21;
    // Proves that the key really went out at its offset of 44. Otherwise its absence from the
    // trace could simply mean it was never sent.
    ASSERT_TRUE(std::equal(key_text.begin(), key_text.end(), frame.begin() + data + 44)) << "sent as typed";

    // The line shows every byte of the frame except the key field.
    Bytes shown(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(data + 44));
    // Resumes at the address field, leaving out all 65 bytes of the key field. In the normal
    // framing 214 of the 279 bytes are shown, and because the zeros behind the key are left out
    // too, the line does not give away its length.
    shown.insert(shown.end(), frame.begin() + static_cast<std::ptrdiff_t>(data + 109), frame.end());
    const std::string expected_line = "<-- " + hex_cells(shown) + "    <unknown> ";
    const QStringList lines = log_pane.split(QLatin1Char('\n'));
    // The prefix stops after the first digit of the fourth byte, because the same prefix has to
    // match the frame in both framings.
    const auto wifi_lines = std::count_if(
        lines.begin(), lines.end(), [](const QString& line) { return line.startsWith("<-- 28 93 01 1"); });
    // Exactly one line: the search for the expected line alone would not notice a second one that
    // shows the frame in full.
    EXPECT_EQ(wifi_lines, 1);
    EXPECT_TRUE(lines.contains(QString::fromStdString(expected_line))) << expected_line;
    EXPECT_FALSE(log_pane.contains(QString::fromStdString(key_hex)));
    EXPECT_FALSE(log_pane.contains(key));
    EXPECT_FALSE(text_pane.contains(key));
    EXPECT_EQ(out.find(key_text), std::string::npos) << out;

    // The log file holds what the panes showed while it was on, and no trace of the key.
    const std::string log_file = read_file(
        dir / "logs" / ("ovex-" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "-COM7.log"));
    const Logged logged = logged_lines(log_file);
    EXPECT_EQ(logged.frames, frames_logged);
    EXPECT_EQ(logged.text, texts_logged);
    EXPECT_TRUE(logged.frames.contains(QString::fromStdString(expected_line)));
    // The record names the network and its security type, never the key.
    EXPECT_EQ(logged.records.filter(QStringLiteral("Wi-Fi")),
              QStringList{QStringLiteral("Wi-Fi settings sent: SSID home, security AUTO")});
    EXPECT_EQ(log_file.find(key_text), std::string::npos) << log_file;
    EXPECT_EQ(log_file.find(key_hex), std::string::npos) << log_file;
    const std::string settings = settings_file();
    // An empty text would pass the search for the key without proving anything.
    EXPECT_FALSE(settings.empty());
    EXPECT_EQ(settings.find(key_text), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Framings, Wifi_key_hidden, testing::Bool(),
                         [](const auto& info) { return info.param ? "protocol2" : "normal"; });

} // namespace
} // namespace ovex::test
