#pragma once

#include "tools/miv_sim/Sim_engine.h"

#include <span>
#include <string>

namespace ovex::sim {

struct Sim_options {
    Sim_config config;
    std::string ports_dir; // where COMn is published
    std::string port_name; // empty: the first free COMn
    std::string load_file; // bootloader memory read at start
    std::string save_file; // bootloader memory written at the end
    bool quiet = false;
    bool help = false;
};

struct Options_result {
    Sim_options options;
    std::string error; // empty when the arguments were understood
};

// The arguments after the program name; env_ports_dir is OVEX_PORTS_DIR (may be null), used when no
// --ports-dir is given.
Options_result parse_options(std::span<const std::string> args, const char* env_ports_dir);

const char* help_text();

// COM followed by 0 to 99 without a leading zero: the only names the terminal opens.
bool valid_port_name(const std::string& name);

} // namespace ovex::sim
