/*
 * Turns the simulator's command line into a Sim_options, or into an error text. parse_options
 * walks the arguments in order and looks each name up in two tables, flags() for options that
 * stand alone and valued() for those that take a value; the entry it finds writes its setting
 * straight into the options. Later arguments overwrite earlier ones. The first bad one ends the
 * walk and leaves the options as far as they got, so a caller has to look at error before using
 * them.
 */
#include "tools/miv_sim/Sim_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace ovex::sim {

namespace {

// Takes plain decimal digits only: from_chars for an unsigned skips no blanks and accepts no sign,
// and the end check refuses leftovers such as the x in "12x". value is left untouched unless the
// whole text passes.
bool parse_number(const std::string& text, unsigned max, unsigned& value) {
    unsigned parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A number too big for an unsigned comes back as an error from from_chars, so the comparison
    // with max never sees a wrapped value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || parsed > max)
        return false;
    value = parsed;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Wants exactly two digits a byte, 32 for the 16-byte address, with no prefix or separators. A bad
// digit part of the way leaves the bytes before it already written.
bool parse_address(const std::string& text, Sim_address& address) {
    if (text.size() != 2 * address.size())
        return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "9f" gives high 9 and low 15, and 9 << 4 | 15 is 159; the shift binds tighter than the
        // or.
        address[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

using Flag_action = std::function<void(Sim_options&)>;
// Returns false when the value is not acceptable.
using Value_action = std::function<bool(Sim_options&, const std::string&)>;

// max and store are captured by copy because the returned action outlives this call, kept in the
// static table of valued(). max itself is accepted. store runs only for a number in range, which
// is what keeps the 16-bit cast for --scheme lossless.
Value_action number_into(unsigned max, std::function<void(Sim_options&, unsigned)> store) {
    return [max, store](Sim_options& options, const std::string& text) {
        unsigned value = 0;
        if (!parse_number(text, max, value))
            return false;
        store(options, value);
        return true;
    };
}

const std::map<std::string, Flag_action>& flags() {
    static const std::map<std::string, Flag_action> table{
        {"--help", [](Sim_options& o) { o.help = true; }},
        {"-h", [](Sim_options& o) { o.help = true; }},
        {"--quiet", [](Sim_options& o) { o.quiet = true; }},
        {"--silent", [](Sim_options& o) { o.config.faults.silent = true; }},
        {"--pings-only", [](Sim_options& o) { o.config.faults.pings_only = true; }},
        {"--bad-write-status", [](Sim_options& o) { o.config.faults.bad_write_status = true; }},
        {"--throttle",
         [](Sim_options& o) {
             // Sending and receiving are slowed by separate settings; the one option sets both.
             o.config.faults.throttle = true;
             o.config.faults.throttle_receive = true;
         }},
        {"--dynamics", [](Sim_options& o) { o.config.dynamics = true; }},
    };
    return table;
}

// An entry's result tells parse_options whether the value was acceptable. The text entries assign
// first and test afterwards, so a refused value stays in the options beside the error.
const std::map<std::string, Value_action>& valued() {
    constexpr unsigned count_max = 1'000'000;
    static const std::map<std::string, Value_action> table{
        {"--ports-dir", [](Sim_options& o, const std::string& v) { return !(o.ports_dir = v).empty(); }},
        {"--port", [](Sim_options& o, const std::string& v) { return valid_port_name(o.port_name = v); }},
        {"--load", [](Sim_options& o, const std::string& v) { return !(o.load_file = v).empty(); }},
        {"--save", [](Sim_options& o, const std::string& v) { return !(o.save_file = v).empty(); }},
        {"--echo",
         [](Sim_options& o, const std::string& v) {
             // An empty text is allowed. The limit of 255 counts bytes, so a UTF-8 letter outside
             // ASCII uses up more than one.
             o.config.echo_text = v;
             return v.size() <= 255 && v.find('\0') == std::string::npos;
         }},
        {"--address",
         [](Sim_options& o, const std::string& v) { return parse_address(v, o.config.address); }},
        {"--scheme", number_into(32767, [](Sim_options& o,
                                           unsigned v) { o.config.scheme = static_cast<std::uint16_t>(v); })},
        {"--text-every",
         number_into(count_max,
                     [](Sim_options& o, unsigned v) { o.config.text_every = std::chrono::seconds(v); })},
        {"--drop-every",
         number_into(count_max, [](Sim_options& o, unsigned v) { o.config.faults.drop_every = v; })},
        {"--corrupt-every",
         number_into(count_max, [](Sim_options& o, unsigned v) { o.config.faults.corrupt_every = v; })},
        {"--garbage", number_into(1000, [](Sim_options& o, unsigned v) { o.config.faults.garbage = v; })},
        {"--text-flood",
         number_into(255, [](Sim_options& o, unsigned v) { o.config.faults.text_flood = v; })},
        {"--hang-up-after",
         number_into(count_max, [](Sim_options& o,
                                   unsigned v) { o.config.faults.hang_up_after = std::chrono::seconds(v); })},
    };
    return table;
}

} // namespace

// The length test leaves room for one or two characters after COM, so "COM7" and "COM42" go on to
// the digit checks.
bool valid_port_name(const std::string& name) {
    if (!name.starts_with("COM") || name.size() < 4 || name.size() > 5)
        return false;
    const std::string digits = name.substr(3);
    // "COM07" is refused as a second spelling of COM7, while "COM0" passes because its zero stands
    // alone.
    if (digits.size() == 2 && digits[0] == '0')
        return false;
    unsigned number = 0;
    // Only the verdict matters and number is dropped. Two characters cannot exceed 99, so what
    // this refuses is a non-digit, as in "COM4x".
    return parse_number(digits, 99, number);
}

Options_result parse_options(std::span<const std::string> args, const char* env_ports_dir) {
    Options_result result;
    // The environment's folder goes in before the arguments are read, so a --ports-dir overrides
    // it.
    if (env_ports_dir != nullptr)
        result.options.ports_dir = env_ports_dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        // Only the first equals sign splits: "--echo=a=b" gives the name --echo and the value a=b.
        // A single-dash name is not split, so "-h=1" ends as an unknown option.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            has_value = true;
        }
        // A flag written with a value, such as "--quiet=1", is not taken here; it is not in
        // valued() either, so it ends as an unknown option.
        if (const auto flag = flags().find(name); flag != flags().end() && !has_value) {
            flag->second(result.options);
            continue;
        }
        const auto option = valued().find(name);
        if (option == valued().end()) {
            result.error = "unknown option " + args[i];
            return result;
        }
        if (!has_value) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            // Steps i past the value so that the loop does not read it as an option. The next
            // argument is taken whatever it looks like: "--port --quiet" offers "--quiet" as the
            // port name, which valid_port_name refuses.
            value = args[++i];
        }
        if (!option->second(result.options, value)) {
            result.error = "bad value for " + name + ": " + value;
            return result;
        }
    }
    // Tested after the loop because the folder may come from the environment or from an argument
    // in any place. Asking for help is excused, as it needs no folder.
    if (result.options.ports_dir.empty() && !result.options.help)
        result.error = "no ports folder: set OVEX_PORTS_DIR or give --ports-dir";
    return result;
}

const char* help_text() {
    // Option names and limits are repeated here by hand, so a change to flags() or valued() needs
    // one here too.
    return R"(Usage: miv-sim [options]
Simulated MIV controller. Opens a pseudo-terminal and publishes it as COMn in the ports folder, where the
OVEX terminal finds it (set OVEX_PORTS_DIR to the same folder for the terminal). Prints one line per frame.
Ctrl+C or SIGTERM ends it and removes COMn.

  --ports-dir DIR      folder to publish COMn in (default: $OVEX_PORTS_DIR)
  --port COMn          name to publish (default: the first free COM0 ... COM99)
  --load FILE          bootloader memory to start with (raw, up to 1 MiB; default all 0xFF)
  --save FILE          write the bootloader memory to FILE at the end
  --echo TEXT          text of the echo answer (default "MIV-SIM 1.0")
  --scheme N           hydraulic scheme number reported in signal 79 (default 12)
  --address HEX        the controller's 16-byte address, 32 hex digits
  --text-every S       send a text frame every S seconds, 0 never (default 30)
  --quiet              print nothing per frame
  --dynamics           a small heating plant: boiler temperature following its burner, mixing valve
                       toward its set point, outdoor temperature drifting (for demonstrations)

Faults (counters count every frame the controller sends, from 1):
  --silent             receive, answer nothing
  --pings-only         answer the keep-alives (P_PING, P_ECHO) and nothing else
  --drop-every N       never send every Nth frame
  --corrupt-every N    send every Nth frame with a wrong checksum
  --garbage N          send N stray bytes before every frame
  --bad-write-status   answer block writes with status 2 and store nothing
  --throttle           send and receive at the 115200 baud line rate
  --text-flood N       send text frames of N letters (1-255) back to back at the 115200 baud line rate,
                       answers queued between them
  --hang-up-after S    hang the line up S seconds after start, then end
  --help               this text
)";
}

} // namespace ovex::sim
