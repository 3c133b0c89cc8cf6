#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovex {

inline constexpr int highest_port_number = 99;

// A port is named "COM" and a number 0..99 written without a leading zero; no other text names one.
bool is_port_name(std::string_view name);

// The number of a valid port name, or -1 for any other text.
int port_number(std::string_view name);

// "COM" followed by the number.
std::string port_name(int number);

// Port discovery, one file per system (port_info_posix.cpp, port_info_win32.cpp); the port I/O is apart
// from it.

// The device path of a port name, empty when the name names no port or the port has no device here.
std::string port_device_path(const std::string& name);

// Whether a device is present at path, found without opening it for use (opening would move the modem lines
// of a connected controller).
bool port_device_present(const std::string& path);

// A present port as the port list shows it.
struct Port_info {
    std::string name;
    std::string device_path;
    // What the port is ("FT232R USB UART, FTDI (0403:6001)", "built-in serial port"); empty when the system
    // does not say.
    std::string description;
};

// Every present port from COM0 to COM99, lowest number first.
std::vector<Port_info> present_ports();

} // namespace ovex
