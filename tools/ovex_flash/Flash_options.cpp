#include "tools/ovex_flash/Flash_options.h"

#include "serial/Port_names.h"

#include <array>
#include <cctype>
#include <utility>

namespace ovex::flash_cli {

namespace {

// One row of the command table: the word typed, its enum value and whether a file name must
// follow.
struct Command_entry {
    const char* word;
    Command command;
    bool takes_file;
};

// A new command needs a row here, or find_command refuses its word. The array size must equal the
// number of rows: one row short would leave a null word for find_command to compare. Command::none
// has no row on purpose.
constexpr std::array<Command_entry, 6> commands{{
    {"write", Command::write, true},
    {"verify", Command::verify, true},
    {"read-config", Command::read_config, true},
    {"write-config", Command::write_config, true},
    {"ports", Command::ports, false},
    {"signals", Command::signals, false},
}};

// The match is exact and case-sensitive, so "Write" gives null and take_word reports an unknown
// command.
const Command_entry* find_command(const std::string& word) {
    for (const Command_entry& entry : commands) {
        if (word == entry.word)
            return &entry;
    }
    return nullptr;
}

// Command::none is not in the table and so takes no file.
bool takes_file(Command command) {
    for (const Command_entry& entry : commands) {
        if (entry.command == command)
            return entry.takes_file;
    }
    return false;
}

// Splits "--name=value"; value is empty and has_value false for a plain "--name".
std::pair<std::string, std::string> split_value(const std::string& arg, bool& has_value) {
    // The first equals sign splits, so a value may hold more of them: "--port=a=b" gives "--port"
    // and "a=b".
    const auto equals = arg.find('=');
    // A short option is never split: "-q=1" stays whole, matches no flag and ends as an unknown
    // option.
    has_value = arg.starts_with("--") && equals != std::string::npos;
    if (!has_value)
        return {arg, {}};
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

// "com7" and "Com7" are COM7, as Windows takes them.
std::string port_in_capitals(const std::string& value) {
    std::string port = value;
    for (std::size_t i = 0; i < port.size() && i < 3; ++i)
        port[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(port[i])));
    return port;
}

// False means only that the name is no flag; the caller then tries it as an option with a value.
bool set_flag(Flash_options& options, const std::string& name) {
    if (name == "--help" || name == "-h")
        options.help = true;
    else if (name == "--protocol2")
        options.protocol2 = true;
    else if (name == "--no-verify")
        options.verify_after_write = false;
    else if (name == "--quiet" || name == "-q")
        options.quiet = true;
    else if (name == "--json")
        options.json = true;
    else if (name == "--csv")
        options.csv = true;
    else
        return false;
    return true;
}

std::string set_valued(Flash_options& options, const std::string& name, const std::string& value) {
    if (name == "--port") {
        const std::string port = port_in_capitals(value);
        if (!is_port_name(port))
            return "--port needs a port name COM0 ... COM99, not \"" + value + "\"";
        options.port = port;
        return {};
    }
    if (value == "cs" || value == "de") {
        options.german = value == "de";
        return {};
    }
    return "--lang is cs or de, not \"" + value + "\"";
}

bool is_valued(const std::string& name) {
    return name == "--port" || name == "--lang";
}

// The first word is the command and the second its file, so in "write a.hex b.hex" the third is an
// unexpected argument. For "ports" and "signals" the second word is already one too many.
std::string take_word(Flash_options& options, const std::string& word, bool& file_taken) {
    if (options.command == Command::none) {
        const Command_entry* entry = find_command(word);
        if (entry == nullptr)
            return "unknown command \"" + word + "\"";
        options.command = entry->command;
        return {};
    }
    if (takes_file(options.command) && !file_taken) {
        options.file = word;
        file_taken = true;
        return {};
    }
    return "unexpected argument \"" + word + "\"";
}

// Options that belong to one command only.
std::string check_combination(const Flash_options& options) {
    // The default is true, so false here means that --no-verify was given.
    if (!options.verify_after_write && options.command != Command::write)
        return "--no-verify goes with write only";
    if (options.csv && options.command != Command::signals)
        return "--csv goes with signals only";
    if (options.csv && options.json)
        return "--csv and --json cannot go together";
    return {};
}

} // namespace

Parsed_options parse_flash_options(std::span<const std::string> args) {
    Parsed_options parsed;
    Flash_options& options = parsed.options;
    bool file_taken = false;
    bool lang_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or "--" counts as a plain word, and "--" does not end the options.
        if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            bool has_value = false;
            const auto [name, inline_value] = split_value(arg, has_value);
            // A flag written with a value, such as "--quiet=1", skips set_flag and is refused
            // below as unknown.
            if (!has_value && set_flag(options, name))
                continue;
            if (!is_valued(name)) {
                parsed.error = "unknown option " + arg;
                return parsed;
            }
            std::string value = inline_value;
            // Only a missing equals sign takes the next argument. "--port=" has a value, the empty
            // one, and leaves the next argument alone.
            if (!has_value) {
                if (i + 1 >= args.size()) {
                    parsed.error = name + " needs a value";
                    return parsed;
                }
                // The next argument is taken whatever it looks like: in "--lang --csv" the value
                // is "--csv", which set_valued refuses. The increment keeps the loop from reading
                // it again.
                value = args[++i];
            }
            // Kept apart from options.german, because "--lang cs" leaves that field at its default
            // and could not be told from no --lang at all.
            lang_given = lang_given || name == "--lang";
            parsed.error = set_valued(options, name, value);
            if (!parsed.error.empty())
                return parsed;
            continue;
        }
        parsed.error = take_word(options, arg, file_taken);
        if (!parsed.error.empty())
            return parsed;
    }
    // Help needs no command or file, so it leaves before the completeness checks.
    if (options.help)
        return parsed;
    if (options.command == Command::none)
        parsed.error = "no command given";
    else if (takes_file(options.command) && !file_taken)
        parsed.error = std::string(command_word(options.command)) + " needs a file";
    else if (lang_given && options.command != Command::signals)
        parsed.error = "--lang goes with signals only";
    else
        parsed.error = check_combination(options);
    return parsed;
}

// Gives an empty string, not null, for Command::none.
const char* command_word(Command command) {
    for (const Command_entry& entry : commands) {
        if (entry.command == command)
            return entry.word;
    }
    return "";
}

// Lines of at most 79 characters: a console 80 columns wide shows each on one line.
const char* flash_help_text() {
    return R"(Usage: ovex-flash [--port COMn] [--protocol2] [--quiet] [--json] COMMAND ...

Writes, verifies and reads a MIV controller through its bootloader, as the
OVEX terminal's window does.

Commands:
  write FILE [--no-verify]  load an Intel HEX or S-record file (addresses
                            0xA000-0x3FFFF), write it and the erased tail
                            after it, then verify it
  verify FILE               compare the controller with the file
  read-config OUT.miv1      read the configuration area 0x5000-0x8FFF and
                            save it as S-records
  write-config IN.miv1      load a configuration file and write it to the
                            controller
  ports                     list the present ports and their devices
  signals [--lang cs|de] [--csv]
                            poll the live signals once and print them as a
                            table (or CSV)

Options:
  --port COMn    the port to use; without it, the key com in section com of
                 the terminal's settings file, ovex-terminal.INI beside the
                 program or else the user's own (read, never written)
  --protocol2    send frames in the protocol-2 framing
  --quiet        no progress on standard error (errors are still told)
  --json         the summary object alone on standard output
  --help         this text

Progress goes to standard error: one updating line on a terminal and a closing
line after it, plain lines otherwise. Ctrl-C cancels a transfer as the window's
Cancel does, tells where it stopped and then ends the program as an interrupt
does, so a calling script stops too.

Exit codes:
  0    done
  1    verify found differences
  2    transfer aborted (the controller did not answer, the link was lost)
  3    the file could not be read or written
  4    the port could not be opened
  64   usage error
  130  cancelled with Ctrl-C (on POSIX: ended by the interrupt, which shells
       report as 130)
)";
}

} // namespace ovex::flash_cli
