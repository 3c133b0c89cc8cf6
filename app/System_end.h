#pragma once

#include <functional>
#include <memory>

namespace ovex {

// The system asking the program to end: SIGTERM, SIGINT or SIGHUP on Linux, the session ending (or the
// console closing) on Windows. The program then ends as a close ends it, never killed half-way by its own
// handler: it gets the request on the main thread, settles what must not be left half-done on the following
// ticks, and then closes.
class System_end {
public:
    struct Calls {
        // On the main thread, when the system asks; starts the end and returns.
        std::function<void()> end;
        // Nothing is left to wait for but the close itself.
        std::function<bool()> settled;
        // Closes the main window, which ends the program.
        std::function<void()> close;
        // The main window has closed.
        std::function<bool()> ended;
        // Writes what must not be lost (settings, log) at once, for a system that may stop the process as
        // soon as the request has been answered. Null: nothing.
        std::function<void()> save;
    };

    // One watch at a time; the old handlers come back when it ends.
    static std::unique_ptr<System_end> watch(Calls calls);
    virtual ~System_end() = default;
};

} // namespace ovex
