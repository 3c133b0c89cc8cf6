/*
 * Finds serial ports by trying each number in turn: the name becomes a path, the path is checked
 * without opening the device, and those present get a description. An entry in the directory named
 * by OVEX_PORTS_DIR takes precedence over the fixed numbering.
 */
#include "serial/Port_descriptions.h"
#include "serial/Port_names.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace ovex {

namespace {

std::string ports_dir_entry(const std::string& name) {
    const char* dir = std::getenv("OVEX_PORTS_DIR");
    if (dir == nullptr || *dir == '\0')
        return {};
    const std::string entry = std::string(dir) + "/" + name;
    struct stat found {};
    // lstat does not follow links, so a dangling link still claims the name: the port then counts
    // as absent instead of falling back to the fixed map.
    return ::lstat(entry.c_str(), &found) == 0 ? entry : std::string();
}

std::string fixed_map_path(int number) {
    if (number >= 1 && number <= 32)
        return "/dev/ttyS" + std::to_string(number - 1);
    // COM33 gives /dev/ttyUSB0; COM0 and COM97 to COM99 have no fixed device.
    if (number >= 33 && number <= 64)
        return "/dev/ttyUSB" + std::to_string(number - 33);
    if (number >= 65 && number <= 96)
        return "/dev/ttyACM" + std::to_string(number - 65);
    return {};
}

// Linux keeps /dev/ttyS0-31 whether or not a UART is fitted; an empty 8250 slot reports its type as 0.
bool empty_uart_slot(const std::string& path) {
    // Links are resolved first because the slot test goes by the device's own name.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    const std::string device(resolved);
    std::free(resolved);
    const std::string base = device.substr(device.find_last_of('/') + 1);
    if (!base.starts_with("ttyS"))
        return false;
    std::ifstream type("/sys/class/tty/" + base + "/type");
    int kind = -1;
    // A type that cannot be read counts as not empty, so the port stays listed.
    return static_cast<bool>(type >> kind) && kind == 0;
}

} // namespace

std::string port_device_path(const std::string& name) {
    const int number = port_number(name);
    if (number < 0)
        return {};
    std::string entry = ports_dir_entry(name);
    return entry.empty() ? fixed_map_path(number) : entry;
}

bool port_device_present(const std::string& path) {
    struct stat device {};
    if (path.empty() || ::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return false;
    return !empty_uart_slot(path);
}

std::vector<Port_info> present_ports() {
    std::vector<Port_info> ports;
    for (int number = 0; number <= highest_port_number; ++number) {
        const std::string name = port_name(number);
        std::string path = port_device_path(name);
        if (!port_device_present(path))
            continue;
        std::string description = tty_description("/sys", path);
        ports.push_back({name, std::move(path), std::move(description)});
    }
    return ports;
}

} // namespace ovex
