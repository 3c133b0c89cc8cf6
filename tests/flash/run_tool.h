#pragma once

#include <string>
#include <vector>

namespace ovex::test {

// Runs a program found on PATH with exactly these arguments (argv[0] included), no shell in between, and
// waits for it. Returns its exit status, or -1 when it could not be started or did not exit normally.
int run_tool(const std::vector<std::string>& argv);

} // namespace ovex::test
