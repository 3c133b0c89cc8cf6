#include "tools/ovex_flash/Arguments.h"

namespace ovex::flash_cli {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace ovex::flash_cli
