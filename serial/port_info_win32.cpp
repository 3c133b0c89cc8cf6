#include "serial/Port_descriptions.h"
#include "serial/Port_names.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// Makes devguid.h define the class GUIDs it declares; no system library holds them.
#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <map>
#include <string>

namespace ovex {

namespace {

std::string registry_property(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    char text[512] = {};
    // A multi-string (the hardware ids) comes back as its first string.
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, property, nullptr, reinterpret_cast<BYTE*>(text),
                                           sizeof text - 2, nullptr))
        return {};
    return text;
}

std::string registry_port_name(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    char text[64] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
}

// The descriptions of the present devices of the Ports class, by port name.
std::map<std::string, std::string> setup_descriptions() {
    std::map<std::string, std::string> found;
    HDEVINFO devices = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const Setup_port port{registry_port_name(devices, device),
                              registry_property(devices, device, SPDRP_FRIENDLYNAME),
                              registry_property(devices, device, SPDRP_MFG),
                              registry_property(devices, device, SPDRP_HARDWAREID)};
        const std::string name = setup_port_name(port);
        if (!name.empty())
            found[name] = setup_port_description(port);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return found;
}

} // namespace

// The system's own name for the device; names that are no port name have none.
std::string port_device_path(const std::string& name) {
    if (!is_port_name(name))
        return {};
    return "\\\\.\\" + name;
}

// Opened with no access rights, which leaves the line and its modem lines untouched.
bool port_device_present(const std::string& path) {
    if (path.empty())
        return false;
    const std::wstring name(path.begin(), path.end());
    HANDLE device = CreateFileW(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(device);
    return true;
}

std::vector<Port_info> present_ports() {
    const std::map<std::string, std::string> descriptions = setup_descriptions();
    std::vector<Port_info> ports;
    for (int number = 0; number <= highest_port_number; ++number) {
        const std::string name = port_name(number);
        std::string path = port_device_path(name);
        if (!port_device_present(path))
            continue;
        const auto described = descriptions.find(name);
        ports.push_back(
            {name, std::move(path), described == descriptions.end() ? std::string() : described->second});
    }
    return ports;
}

} // namespace ovex
