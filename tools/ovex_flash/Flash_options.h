#pragma once

#include <span>
#include <string>

namespace ovex::flash_cli {

enum class Command { none, write, verify, read_config, write_config, ports, signals };

struct Flash_options {
    Command command = Command::none;
    std::string file;
    // Empty: the terminal's settings file names it.
    std::string port;
    bool protocol2 = false;
    bool verify_after_write = true;
    bool quiet = false;
    bool json = false;
    bool german = false;
    bool csv = false;
    bool help = false;
};

struct Parsed_options {
    Flash_options options;
    // Empty when the command line is usable.
    std::string error;
};

// The arguments after the program name. Options may stand before or after the command.
Parsed_options parse_flash_options(std::span<const std::string> args);

const char* flash_help_text();

// The command's own word ("write", "read-config", ...).
const char* command_word(Command command);

} // namespace ovex::flash_cli
