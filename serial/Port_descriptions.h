#pragma once

#include <filesystem>
#include <string>

namespace ovex {

// What a port is, in the words the port list shows beside its name. The system's own sources are read by
// the discovery file of each system; the text is made here, so that it is the same on every system and can
// be tried on made-up input.

// Linux: what the tty device at device_path (a link is followed to the device) is, read from the sysfs tree
// at sys_root (normally "/sys"): for a USB adapter its product, maker and USB ids ("FT232R USB UART, FTDI
// (0403:6001)"), for a port of the machine itself "built-in serial port"; empty for a device sysfs does not
// know, such as a pseudo-terminal.
std::string tty_description(const std::filesystem::path& sys_root, const std::string& device_path);

// Windows: one device of the Ports class as SetupAPI gives it.
struct Setup_port {
    std::string port_name;     // the PortName value of its registry key, "COM3"; may be empty
    std::string friendly_name; // "USB Serial Port (COM3)"
    std::string manufacturer;  // "FTDI", "(Standard port types)"
    std::string hardware_id;   // the first hardware id, "FTDIBUS\COMPORT&VID_0403&PID_6001"
};

// The port name a device stands for: its PortName, else the "(COMn)" that ends its friendly name; empty
// when neither names a port.
std::string setup_port_name(const Setup_port& port);

// The friendly name without its "(COMn)", with the maker and the USB ids when the hardware id carries
// them: "USB Serial Port, FTDI (0403:6001)", "Communications Port".
std::string setup_port_description(const Setup_port& port);

} // namespace ovex
