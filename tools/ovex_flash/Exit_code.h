#pragma once

namespace ovex::flash_cli {

// What ovex-flash ends with; scripts rely on these numbers.
enum Exit_code : int {
    done = 0,
    verify_differs = 1,
    transfer_aborted = 2,
    file_failed = 3,
    port_failed = 4,
    usage_error = 64,
    // Ctrl-C; SIGHUP and SIGTERM give 129 and 143 (interrupt_exit_code).
    interrupted = 130,
};

} // namespace ovex::flash_cli
