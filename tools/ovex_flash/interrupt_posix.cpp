#include "tools/ovex_flash/Interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace ovex::flash_cli {

namespace {

struct Caught {
    int number;
    const char* name; // empty for Ctrl-C, which needs no word
};

constexpr Caught caught[] = {{SIGINT, ""}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

extern "C" void on_interrupt(int number) {
    for (int index = 0; index < static_cast<int>(std::size(caught)); ++index) {
        if (caught[index].number == number)
            note_interrupt(index);
    }
    // The next one ends the program at once.
    for (const Caught& signal : caught)
        std::signal(signal.number, SIG_DFL);
}

} // namespace

void catch_interrupt() {
    // A reader that has gone (ovex-flash ... | head) must not end a transfer half way: the write fails
    // instead, and is let go.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const Caught& signal : caught)
        sigaddset(&action.sa_mask, signal.number);
    for (const Caught& signal : caught)
        sigaction(signal.number, &action, nullptr);
}

std::string interrupt_cause() {
    const int index = noted_interrupt();
    return index >= 0 ? caught[index].name : "";
}

int interrupt_exit_code() {
    const int index = noted_interrupt();
    return 128 + (index >= 0 ? caught[index].number : SIGINT);
}

void end_by_interrupt(int exit_code) {
    std::fflush(nullptr);
    const int index = noted_interrupt();
    const int number = index >= 0 ? caught[index].number : SIGINT;
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(exit_code);
}

} // namespace ovex::flash_cli
