#pragma once

#include "app/Global_objects.h"
#include "app/Program_windows.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ovex::test {

// The program's global objects and windows over a settings file in a private folder. The timer is stopped,
// so ticks happen only when a test calls Timer1Timer. Ending the program destroys the windows and then the
// global objects, which writes the settings file.
class Shell_test : public testing::Test {
protected:
    // Settings as the file holds them before the start; empty: no settings file.
    void start(const std::string& settings_text = {}) {
        if (!settings_text.empty())
            write_file(settings_path, settings_text);
        globals = std::make_unique<Global_objects>(settings_path.string());
        windows = signal_service ? std::make_unique<Program_windows>(*globals, *signal_service)
                                 : std::make_unique<Program_windows>(*globals);
        form().Timer1.stop();
    }

    void end_program() {
        windows.reset();
        globals.reset();
    }

    TSDIAppForm& form() { return windows->SDIAppForm; }

    // The settings file as it is on disk now.
    std::string settings_file() const { return read_file(settings_path); }

    Temp_dir dir;
    const std::filesystem::path settings_path = dir / "OVEX.INI";
    // None: the main window serves the live signals itself.
    std::unique_ptr<Signal_service> signal_service = std::make_unique<No_signal_service>();
    std::unique_ptr<Global_objects> globals;
    std::unique_ptr<Program_windows> windows;
};

} // namespace ovex::test
