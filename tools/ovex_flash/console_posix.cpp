#include "tools/ovex_flash/Console.h"

#include <cstdio>
#include <unistd.h>

namespace ovex::flash_cli {

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void write_text(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

Fine_timer::Fine_timer() = default;
Fine_timer::~Fine_timer() = default;

} // namespace ovex::flash_cli
