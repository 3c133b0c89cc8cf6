#pragma once

#include "app/Link_transfer.h"
#include "app/Relays.h"
#include "app/Rudi1zed.h"
#include "flash/Flash_transfer.h"
#include "flash/T_flash.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"

#include <filesystem>

namespace ovex {

// A watcher thread stuck in the system cannot be joined, and what it uses must not be freed under it: when it
// has not ended within its limit, the program ends here, its settings file already written.
class Port_watcher_end {
public:
    explicit Port_watcher_end(serial& port) : port_(port) {}
    ~Port_watcher_end();
    Port_watcher_end(const Port_watcher_end&) = delete;
    Port_watcher_end& operator=(const Port_watcher_end&) = delete;

private:
    serial& port_;
};

// The program's global objects, built before any window in this order: the serial port, the link, the
// memory image, and last the service object, which loads the settings file. Members end in reverse, so the
// service object goes first and writes the settings file while the others still exist.
//
// The relays come before them all: the core is handed those, and the program points them at the windows.
class Global_objects {
public:
    // The program's settings file, as the settings rule finds it.
    Global_objects();
    // Settings in that file, its logs beside it.
    explicit Global_objects(std::filesystem::path settings_path);
    explicit Global_objects(Settings_place settings);
    Global_objects(const Global_objects&) = delete;
    Global_objects& operator=(const Global_objects&) = delete;

    Trace_relay trace;
    // The program's own lines, for the terminal window.
    Notes_relay notes;
    Counter_relay counter;
    Box_relay box;
    Transfer_relay transfer;
    // The progress window, for the block transfer.
    Progress_relay progress;

    serial port;
    // Ends the port's watcher once the settings file is written (it ends after the service object).
    Port_watcher_end port_watcher_end{port};
    Serial_link_port link_port{port};
    komunikace link;
    T_flash flash;
    // The image's block transfer, which the transfer relay leads to.
    Link_transfer transfer_link{link};
    Flash_transfer flash_transfer{flash, transfer_link, progress, box};
    Rudi1zed service;

private:
    void bind();
};

} // namespace ovex
