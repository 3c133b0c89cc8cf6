// ovex-flash: the terminal's firmware and configuration transfers from the command line. See --help.
#include "tools/ovex_flash/Arguments.h"
#include "tools/ovex_flash/Console.h"
#include "tools/ovex_flash/Exit_code.h"
#include "tools/ovex_flash/Flash_command.h"
#include "tools/ovex_flash/Flash_options.h"
#include "tools/ovex_flash/Interrupt.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace ovex::flash_cli;
    const std::vector<std::string> args = program_arguments(argc, argv);
    const Parsed_options parsed = parse_flash_options(args);
    if (parsed.options.help) {
        write_text(stdout, flash_help_text());
        return done;
    }
    if (!parsed.error.empty()) {
        write_text(stderr, "ovex-flash: " + parsed.error + " (try --help)\n");
        return usage_error;
    }
    catch_interrupt();
    const Fine_timer fine_timer;
    Flash_command command(parsed.options, stderr, stderr_is_terminal());
    const int code = command.run();
    write_text(stdout, command.listing());
    if (parsed.options.json)
        write_text(stdout, command.summary() + "\n");
    std::fflush(stdout);
    command.let_go_of_port(code);
    if (interrupt_requested() && code == interrupt_exit_code())
        end_by_interrupt(code);
    return code;
}
