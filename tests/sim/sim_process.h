#pragma once

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovex::sim::test {

// One miv-sim run, its output and errors kept in one file, with the environment's OVEX_PORTS_DIR left out
// unless env names it. Killed if a test leaves it running.
class Sim_process : public ovex::test::Child_process {
public:
    Sim_process(const std::filesystem::path& out, std::vector<std::string> args,
                std::vector<std::string> env = {})
        : Child_process(with_program(std::move(args)), setup(out, std::move(env))) {}

private:
    static std::vector<std::string> with_program(std::vector<std::string> args) {
        args.insert(args.begin(), MIV_SIM_PROGRAM);
        return args;
    }
    static ovex::test::Child_setup setup(const std::filesystem::path& out, std::vector<std::string> env) {
        ovex::test::Child_setup setup;
        setup.environment = std::move(env);
        setup.unset = {"OVEX_PORTS_DIR"};
        setup.output = out;
        setup.errors_to_output = true;
        return setup;
    }
};

} // namespace ovex::sim::test
