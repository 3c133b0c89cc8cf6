#pragma once

#include "app/Service_payloads.h"
#include "flash/Sha256.h"
#include "flash/Transfer_report.h"
#include "log/Message_box.h"
#include "log/Port_history.h"
#include "log/Program_notes.h"
#include "log/Session_log.h"
#include "signals/T_signaly.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ovex {

// What the technician and the program did on a visit, from the program's start to its end, kept whether or
// not the log file is on: the port, the controller, every configuration and firmware moved, every force and
// release, every service and debug command, every box shown. Texts are UTF-8. Each entry is also one line of
// the session record (the log file's `ovex` lines), handed to the log as it is added.

struct Visit_port {
    Port_change change = Port_change::opened;
    std::string port;
    // What the adapter is, as the port list describes it; empty when the system does not say.
    std::string adapter;
    // The port history's own line, which the entry's line starts with.
    std::string line;
};

// The controller as it answers: its echo text and the scheme number it carries in its signals.
struct Visit_controller {
    std::string identity;
    std::int16_t scheme = 0;
};

enum class Visit_action : std::uint8_t { read, load, save, write, verify };

// A configuration read from the controller or written to it (with the transfer's outcome), loaded from a
// "*.miv1" file or saved to one. The digest is of the whole 16 KiB window after a read or load, or of what
// was written or saved.
struct Visit_configuration {
    Visit_action action = Visit_action::read;
    std::string file;
    std::string port;
    std::optional<Transfer_outcome> transfer;
    bool ok = false;
    std::optional<Sha256_digest> window;
    // A read made to compare, which left the image alone.
    bool for_compare = false;
};

// A firmware file written or verified (with the transfer's outcome), or a firmware file that did not load.
struct Visit_firmware {
    Visit_action action = Visit_action::write;
    std::string file;
    std::string port;
    std::optional<File_digest> digest;
    std::optional<Transfer_outcome> transfer;
    bool ok = false;
};

// A signal the technician forced, with the value as the row shows it; or one the controller was found
// holding forced on its own (left from an earlier visit), with the controller's value.
struct Visit_force {
    int signal = 0;
    std::string value;
    bool found = false;
};

// A release the controller has confirmed: the signal no longer comes back forced. by_controller: a force
// it held on its own that it no longer reports, with nothing written here.
struct Visit_release {
    int signal = 0;
    bool by_controller = false;
};

// The Wi-Fi settings sent: the network and its security type. The key is never kept.
struct Visit_wifi {
    std::string ssid;
    std::string security;
};

struct Visit_clock {
    Local_time sent{};
};

struct Visit_sensor_detection {
    Sensor_target target = Sensor_target::all;
};

struct Visit_protocol2 {
    bool on = false;
};

// A debug command as its button sends it.
struct Visit_debug {
    std::string name;
    std::uint8_t command = 0;
    std::uint32_t length = 0;
    // The first bytes of its data, enough to tell the commands apart.
    std::vector<std::uint8_t> data;
};

struct Visit_box {
    Message_kind kind = Message_kind::plain;
    std::string text;
    std::string detail;
};

struct Visit_backup {
    bool written = false;
    std::string file;
    std::string error;
};

// One side of a comparison: the controller on a port, the memory image, or a "*.miv1" file.
struct Compare_side {
    enum class Kind : std::uint8_t { controller, image, file };
    Kind kind = Kind::image;
    // The port, or the file's name; empty for the image.
    std::string name;
};

// "controller COM7", "image", "file C:\Servis\a.miv1"
std::string compare_side_text(const Compare_side& side);

// A comparison of two configurations; failed when one side could not be had (the read aborted, a file
// unreadable), with the reason.
struct Visit_compare {
    Compare_side left;
    Compare_side right;
    bool done = false;
    std::uint32_t ranges = 0;
    std::uint32_t bytes = 0;
    std::string error;
};

struct Visit_report {
    std::string file;
    bool written = false;
    std::string error;
};

using Visit_event =
    std::variant<Visit_port, Visit_controller, Visit_configuration, Visit_firmware, Visit_force,
                 Visit_release, Visit_wifi, Visit_clock, Visit_sensor_detection, Visit_protocol2, Visit_debug,
                 Visit_box, Visit_backup, Visit_compare, Visit_report>;

struct Visit_entry {
    Log_time time;
    Visit_event event;
};

// The entry's line for the log file, in English as the other `ovex` lines.
std::string visit_line(const Visit_event& event);

// The debug window's name of a command as its button sends it ("ZD nahodit"); empty for another command.
std::string debug_command_name(std::uint8_t command, const std::uint8_t* data, std::uint32_t length);

// A transfer that did all it was asked to and found no difference.
bool transfer_succeeded(const Transfer_outcome& outcome);
// A read of the whole configuration window that took every block.
bool whole_configuration_read(const Transfer_outcome& outcome);

// A failure worth a place among the report's errors: an error box, a port lost, a transfer or file that
// failed, a backup not kept, a compare not made.
bool visit_failure(const Visit_event& event);

using Config_window = std::vector<std::uint8_t>;

class Visit_record {
public:
    // Entries beyond this many are still logged but no longer kept; the report says how many went. A report
    // of this many takes a few seconds to lay out; a visit by hand seldom has a few hundred.
    static constexpr std::size_t max_entries = 2000;

    explicit Visit_record(const Log_time& started) : started_(started) {}

    // Where each entry's line goes; null: nowhere. Must outlive the record or be replaced first.
    void set_log(Program_notes* log) { log_ = log; }

    void add(const Log_time& time, Visit_event event);

    const std::vector<Visit_entry>& entries() const { return entries_; }
    std::size_t dropped() const { return dropped_; }
    const Log_time& started() const { return started_; }

    // The configuration as first read whole from the controller, and as last written to it whole.
    void keep_read_configuration(Config_window window);
    void keep_written_configuration(Config_window window);
    const std::optional<Config_window>& first_read() const { return first_read_; }
    const std::optional<Config_window>& last_written() const { return last_written_; }

    // The signals at the first poll that brought both blocks; later ones leave it as it is.
    void keep_first_poll(const T_signaly& set, const Log_time& time);
    const std::optional<T_signaly>& first_poll() const { return first_poll_; }
    const Log_time& first_poll_time() const { return first_poll_time_; }

    // The signals forced and not confirmed released since, by number.
    std::set<int> still_forced() const;
    // The port and adapter last opened, and the controller last seen; empty before.
    const Visit_port* last_port() const;
    const Visit_controller* last_controller() const;

private:
    Log_time started_;
    Program_notes* log_ = nullptr;
    std::vector<Visit_entry> entries_;
    std::size_t dropped_ = 0;
    std::set<int> forced_;
    std::optional<Visit_port> last_port_;
    std::optional<Visit_controller> last_controller_;
    std::optional<Config_window> first_read_;
    std::optional<Config_window> last_written_;
    std::optional<T_signaly> first_poll_;
    Log_time first_poll_time_;
};

} // namespace ovex
