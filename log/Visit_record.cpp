/*
 * Words each visit event as one log line and keeps the visit's history and summary state.
 * Visit_record::add is the centre: it updates the summaries from the event, hands the line from
 * visit_line to the log, and stores the event while there is room. visit_line picks a helper by
 * the event's type, and visit_failure sorts out the events that count as errors. The first and
 * last configuration windows and the first poll come in through their own keep methods, apart from
 * the entries.
 */
#include "log/Visit_record.h"

#include "flash/Memory_windows.h"
#include "flash/Transfer_record.h"
#include "link/Protocol.h"
#include "signals/Signal_catalogue.h"

#include <cstdio>

namespace ovex {

namespace {

// Joins several lambdas into one object with all their call operators, so std::visit picks one by
// the event's type through overload resolution.
template <class... Kinds> struct Visitor : Kinds... { using Kinds::operator()...; };
// clang before 17 deduces no aggregate from its bases without this.
template <class... Kinds> Visitor(Kinds...) -> Visitor<Kinds...>;

std::string trimmed(std::string_view text) {
    // Only spaces are trimmed, not tabs. For "  Ano " first is 2 and the last other character is
    // at 4, so 4 - 2 + 1 = 3 characters are taken. Text of spaces alone gives an empty string,
    // which also keeps npos out of the sum below.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A box may say more on several lines; a log line holds it on one.
std::string one_line(std::string_view text) {
    std::string line;
    for (const char c : text) {
        // Dropping the carriage return makes "\r\n" a single space: "a\r\nb" becomes "a b".
        if (c == '\r')
            continue;
        line += c == '\n' ? ' ' : c;
    }
    return line;
}

std::string signal_words(int signal) {
    // A number outside the catalogue is still logged, but must not be used as an index.
    if (signal < 0 || signal >= signal_count)
        return "Signal " + std::to_string(signal);
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    return "Signal " + std::to_string(signal) + " (" + trimmed(entry.czech) + " / " + trimmed(entry.german) +
           ")";
}

std::string digest_words(const std::optional<Sha256_digest>& digest) {
    return digest ? "; window SHA-256 " + sha256_text(*digest) : std::string();
}

// length is the full size of the command's data, while bytes may hold only its beginning. Bytes 01
// and 0A with length 5 give "01 0A ...".
std::string hex_bytes(const std::vector<std::uint8_t>& bytes, std::uint32_t length) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", unsigned{byte});
        text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return bytes.size() < length ? text + " ..." : text;
}

const char* sensor_words(Sensor_target target) {
    switch (target) {
    case Sensor_target::rf_int1:
        return "RF sensor int1";
    case Sensor_target::rf_int2:
        return "RF sensor int2";
    case Sensor_target::rf_ext:
        return "RF sensor ext";
    // Having no default lets the compiler warn when a new target is missing here; the return after
    // the switch also covers a value outside the enumeration.
    case Sensor_target::all:
        break;
    }
    return "all sensors";
}

std::string port_line(const Visit_port& port) {
    // The adapter is named only when a port opens; for other changes the history's line stands
    // alone.
    const bool opening = port.change == Port_change::opened || port.change == Port_change::reopened;
    return port.line + (opening && !port.adapter.empty() ? " (" + port.adapter + ")" : "");
}

std::string file_line(const char* what, const std::string& file, bool ok) {
    return std::string(what) + ", file " + file + (ok ? ": ok" : ": failed");
}

std::string configuration_line(const Visit_configuration& entry) {
    // A transfer outcome marks an exchange with the controller, and transfer_record words its
    // result. Without one the entry is about a file alone, and entry.ok decides between "ok" and
    // "failed".
    if (entry.transfer)
        return transfer_record(*entry.transfer,
                               entry.for_compare ? "Compare: configuration" : "Configuration", entry.file,
                               entry.port) +
               digest_words(entry.window);
    const char* what = entry.action == Visit_action::save ? "Configuration save" : "Configuration load";
    return file_line(what, entry.file, entry.ok) + digest_words(entry.window);
}

std::string firmware_line(const Visit_firmware& entry) {
    // No transfer means the entry is only about loading the file, so there is no outcome or digest
    // to word.
    if (!entry.transfer)
        return file_line("Firmware load", entry.file, entry.ok);
    const std::string line = transfer_record(*entry.transfer, "Firmware", entry.file, entry.port);
    if (!entry.digest)
        return line + "; file unreadable";
    return line + "; file " + std::to_string(entry.digest->size) + " bytes, SHA-256 " +
           sha256_text(entry.digest->digest);
}

std::string clock_line(const Visit_clock& entry) {
    char text[64];
    // The fixed text takes 11 characters and an ordinary date and time 19, well within the buffer;
    // snprintf would cut anything longer.
    std::snprintf(text, sizeof text, "Clock set: %04d-%02d-%02d %02d:%02d:%02d", entry.sent.year,
                  entry.sent.month, entry.sent.day, entry.sent.hour, entry.sent.minute, entry.sent.second);
    return text;
}

std::string debug_line(const Visit_debug& entry) {
    std::string line = "Debug command " + entry.name + ": command " + std::to_string(entry.command);
    // With no data the line ends here, so hex_bytes is called only for a length of at least 1.
    if (entry.length == 0)
        return line + ", no data";
    return line + ", " + std::to_string(entry.length) + (entry.length == 1 ? " byte: " : " bytes: ") +
           hex_bytes(entry.data, entry.length);
}

std::string box_line(const Visit_box& entry) {
    const std::string line =
        std::string(entry.kind == Message_kind::error ? "Error box: " : "Box: ") + one_line(entry.text);
    return entry.detail.empty() ? line : line + " (" + one_line(entry.detail) + ")";
}

std::string compare_line(const Visit_compare& entry) {
    const std::string line =
        "Compare " + compare_side_text(entry.left) + " with " + compare_side_text(entry.right) + ": ";
    // The reason comes first because the counts mean nothing when the comparison was not made:
    // their default of 0 would otherwise read as "the same".
    if (!entry.done)
        return line + "not made: " + one_line(entry.error);
    if (entry.bytes == 0)
        return line + "the same";
    // Each count picks its own singular or plural: 3 bytes in 1 range reads "3 bytes differ in 1
    // range".
    return line + std::to_string(entry.bytes) + (entry.bytes == 1 ? " byte differs" : " bytes differ") +
           " in " + std::to_string(entry.ranges) + (entry.ranges == 1 ? " range" : " ranges");
}

// Completing is not enough: a transfer that ran to its end but found differing bytes is not ok. An
// absent outcome is not ok either.
bool transfer_ok(const std::optional<Transfer_outcome>& outcome) {
    return outcome && outcome->end == Transfer_outcome::End::completed && outcome->differing_bytes == 0;
}

} // namespace

std::string compare_side_text(const Compare_side& side) {
    switch (side.kind) {
    case Compare_side::Kind::controller:
        return "controller " + side.name;
    case Compare_side::Kind::file:
        return "file " + side.name;
    case Compare_side::Kind::image:
        break;
    }
    return "image";
}

std::string visit_line(const Visit_event& event) {
    // There is no catch-all here, so an event type added to the variant does not compile until it
    // is given a line. Every branch must return std::string, as std::visit needs one common type;
    // that is why some literals are wrapped.
    return std::visit(
        Visitor{
            [](const Visit_port& entry) { return port_line(entry); },
            [](const Visit_controller& entry) {
                return "Controller " + entry.identity + ", scheme " + std::to_string(entry.scheme);
            },
            [](const Visit_configuration& entry) { return configuration_line(entry); },
            [](const Visit_firmware& entry) { return firmware_line(entry); },
            [](const Visit_force& entry) {
                return signal_words(entry.signal) +
                       (entry.found ? " found forced by the controller: " : " forced: ") + entry.value;
            },
            [](const Visit_release& entry) {
                return signal_words(entry.signal) + (entry.by_controller
                                                         ? " no longer forced by the controller"
                                                         : " released, confirmed by the controller");
            },
            [](const Visit_wifi& entry) {
                return "Wi-Fi settings sent: SSID " + entry.ssid + ", security " + entry.security;
            },
            [](const Visit_clock& entry) { return clock_line(entry); },
            [](const Visit_sensor_detection& entry) {
                return std::string("Sensor detection: ") + sensor_words(entry.target);
            },
            [](const Visit_protocol2& entry) {
                return std::string(entry.on ? "Protocol 2 on" : "Protocol 2 off");
            },
            [](const Visit_debug& entry) { return debug_line(entry); },
            [](const Visit_box& entry) { return box_line(entry); },
            [](const Visit_backup& entry) {
                return entry.written ? "Configuration kept in " + entry.file
                                     : "Configuration not kept: " + one_line(entry.error);
            },
            [](const Visit_compare& entry) { return compare_line(entry); },
            [](const Visit_report& entry) {
                return entry.written ? "Service report written: " + entry.file
                                     : "Service report not written: " + one_line(entry.error);
            },
        },
        event);
}

std::string debug_command_name(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) {
    // -1 stands for "no data" and can't be mistaken for a data byte, which is 0 to 255. It is what
    // separates the query from the command with byte 0.
    const int first = length > 0 && data != nullptr ? data[0] : -1;
    switch (command) {
    case command::zd:
        switch (first) {
        case -1:
            return "ZD deaktivace dotaz";
        case 0:
            return "ZD deaktivovat";
        case 1:
            return "ZD aktivovat";
        case 2:
            return "ZD nahodit";
        default:
            return "ZD " + std::to_string(first);
        }
    case command::konf_read:
        return "Konf RD";
    case command::konf_write_user:
        return "Konf WR user";
    case command::konf_write_inst:
        return "Konf WR inst";
    case command::korekce_read:
        return "Korekce RD";
    case command::korekce_write:
        return "Korekce WR";
    case command::scheme:
        // The number is two bytes, low byte first: 0x02, 0x01 gives 2 | 256 = 258. With fewer than
        // two bytes the name goes without a number.
        if (length >= 2 && data != nullptr)
            return "SetSch " + std::to_string(data[0] | data[1] << 8);
        return "SetSch";
    default:
        return {};
    }
}

// The lambdas with a named type win over the generic one at the end, which answers false for the
// rest. A new event type therefore compiles silently as no failure, unlike in visit_line.
bool visit_failure(const Visit_event& event) {
    return std::visit(Visitor{
                          [](const Visit_port& entry) { return entry.change == Port_change::lost; },
                          [](const Visit_configuration& entry) { return !entry.ok; },
                          [](const Visit_firmware& entry) { return !entry.ok; },
                          [](const Visit_box& entry) { return entry.kind == Message_kind::error; },
                          [](const Visit_backup& entry) { return !entry.written; },
                          [](const Visit_compare& entry) { return !entry.done; },
                          [](const Visit_report& entry) { return !entry.written; },
                          [](const auto&) { return false; },
                      },
                      event);
}

// The summaries are updated first, so they stay right even for events that are no longer stored.
// The pointers from get_if look into event, and visit_line reads it too, so the move into entries_
// must stay last.
void Visit_record::add(const Log_time& time, Visit_event event) {
    if (const auto* force = std::get_if<Visit_force>(&event))
        forced_.insert(force->signal);
    else if (const auto* release = std::get_if<Visit_release>(&event))
        forced_.erase(release->signal);
    else if (const auto* controller = std::get_if<Visit_controller>(&event))
        last_controller_ = *controller;
    else if (const auto* port = std::get_if<Visit_port>(&event)) {
        // Other changes, such as a lost port, leave last_port_ alone, so it still tells which port
        // was last open.
        if (port->change == Port_change::opened || port->change == Port_change::reopened) {
            // When the same port opens again without a description, the earlier one is kept: COM7
            // opened with an adapter text and reopened with none still has that text in
            // last_port_. The stored entry stays as it came. The text is copied before last_port_
            // is overwritten below.
            const std::string adapter = port->adapter.empty() && last_port_ && last_port_->port == port->port
                                            ? last_port_->adapter
                                            : port->adapter;
            last_port_ = *port;
            last_port_->adapter = adapter;
        }
    }
    if (log_ != nullptr)
        log_->record(visit_line(event));
    // The line has already gone to the log; from entry 2001 on only the count grows.
    if (entries_.size() >= max_entries) {
        ++dropped_;
        return;
    }
    entries_.push_back({time, std::move(event)});
}

void Visit_record::keep_read_configuration(Config_window window) {
    // The first window wins, so later reads can't replace the state the controller was first read
    // in; keep_written_configuration does the opposite and keeps the newest.
    if (!first_read_)
        first_read_ = std::move(window);
}

void Visit_record::keep_written_configuration(Config_window window) {
    last_written_ = std::move(window);
}

void Visit_record::keep_first_poll(const T_signaly& set, const Log_time& time) {
    // The set and its time are stored together once, so first_poll_time_ means something only when
    // first_poll_ holds a value.
    if (first_poll_)
        return;
    first_poll_ = set;
    first_poll_time_ = time;
}

std::set<int> Visit_record::still_forced() const {
    // A copy, so the caller's set does not change with later forces and releases.
    return forced_;
}

const Visit_port* Visit_record::last_port() const {
    // The pointer leads into the record itself: a later add may change what it shows, and it must
    // not outlive the record.
    return last_port_ ? &*last_port_ : nullptr;
}

const Visit_controller* Visit_record::last_controller() const {
    return last_controller_ ? &*last_controller_ : nullptr;
}

bool transfer_succeeded(const Transfer_outcome& outcome) {
    return transfer_ok(outcome);
}

bool whole_configuration_read(const Transfer_outcome& outcome) {
    // Matching both ends is not enough, since blocks could be left out between them; the byte
    // count must also equal the window's length. last_end is the address just past the last byte,
    // hence start plus length.
    return outcome.operation == Transfer_outcome::Operation::read && transfer_ok(outcome) &&
           outcome.first == configuration_window.first_start() &&
           outcome.last_end == configuration_window.first_start() + configuration_window.first_length() &&
           outcome.bytes == configuration_window.first_length();
}

} // namespace ovex
