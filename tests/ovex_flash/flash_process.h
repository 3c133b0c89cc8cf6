#pragma once

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovex::test {

// One run of a program with its standard output and error kept in files, and OVEX_PORTS_DIR set to the
// test's ports folder. Killed if a test leaves it running.
class Flash_process : public Child_process {
public:
    Flash_process(const std::string& program, std::vector<std::string> args, const std::filesystem::path& out,
                  const std::filesystem::path& err, const std::filesystem::path& ports_dir)
        : Child_process(with_program(program, std::move(args)), with_ports(ports_dir, out, err)) {}

private:
    static std::vector<std::string> with_program(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        return args;
    }
};

} // namespace ovex::test
