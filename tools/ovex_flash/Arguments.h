#pragma once

#include <string>
#include <vector>

namespace ovex::flash_cli {

// The arguments after the program's name. On Windows they are taken as the system keeps them, in UTF-16,
// and given as UTF-8, so a file name keeps every letter whatever the code page; on POSIX they are the
// system's bytes.
std::vector<std::string> program_arguments(int argc, char** argv);

} // namespace ovex::flash_cli
