#pragma once

#include "app/Ini_file.h"
#include "flash/Block_transfer.h"
#include "flash/Memory_windows.h"
#include "flash/T_flash.h"
#include "flash/T_segment.h"
#include "link/komunikace.h"
#include "log/Port_history.h"
#include "serial/List_control.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ovex {

// The service object through which the windows reach the link and the memory image. Its only state is the
// settings store: built with the object (the file is read) and ended with it (the file is written).
class Rudi1zed {
public:
    // The program's settings file, as the settings rule finds it.
    Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer);
    // Settings in that file, its logs beside it.
    Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer, std::filesystem::path settings_path);
    Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer, Settings_place settings);
    Rudi1zed(const Rudi1zed&) = delete;
    Rudi1zed& operator=(const Rudi1zed&) = delete;

    // One link tick. True when a received frame (command number 9 or more) waits for the main window; it
    // stays the link's current frame until frame_done.
    bool tick();
    // The port at 115200 baud; an open port is closed.
    void select_port(const std::string& name);
    std::string port_state_text() const;
    std::string port_open_error() const;
    // The port and the link after this tick; its names and texts live until the next one.
    Port_view port_view() const;
    bool is_open() const;
    // A memory-image transfer is running.
    bool busy() const;
    // Fills box when the port list has changed, and shows a pending selection.
    void refresh_port_list(List_control& box);
    // command 0 to 127.
    bool send(std::uint8_t command, const std::uint8_t* data, std::uint32_t length);
    void frame_done();
    // Frames sent from now on use the protocol-2 framing, or the normal one again.
    void set_protocol2(bool on);

    // The memory image.
    File_load load_file(const std::filesystem::path& file_name, const T_segment& windows);
    // Why it failed in error.
    bool save_file(const std::filesystem::path& file_name, const T_segment& windows,
                   std::error_code& error) const;
    std::uint32_t used_end(std::uint32_t minimum) const;
    void clear();
    // The rules the window shares with ovex-flash (flash/Memory_windows.h).
    File_load load_cleared(const std::filesystem::path& file_name, const T_segment& window);
    Window_load_result load_window(const std::filesystem::path& file_name, const T_segment& window);
    bool window_has_data(const T_segment& window) const;
    // A copy of the image's bytes in the window's first slot.
    std::vector<std::uint8_t> image_window(const T_segment& window) const;
    T_segment firmware_window() const;
    // Transfers between the image and the controller; they run on the following ticks.
    void mcu_read(const T_segment& windows);
    void mcu_write(const T_segment& windows);
    void mcu_verify(const T_segment& windows);

    // The received frame that waits for the main window.
    std::uint8_t command_number() const;
    std::uint32_t data_length() const;
    void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const;

    Tini_file ini;

private:
    komunikace& link_;
    T_flash& flash_;
    Block_transfer& transfer_;
};

} // namespace ovex
