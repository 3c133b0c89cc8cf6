#pragma once

#include "serial/List_control.h"

#include <string>
#include <vector>

namespace ovex::flash_cli {

// The port list as the window's drop-down gets it (the same calls, so the same names and descriptions),
// kept for printing.
class Port_listing final : public List_control {
public:
    struct Item {
        std::string name;
        std::string description;
    };

    void clear() override { items.clear(); }
    void add_item(const std::string& text, const std::string&) override { items.push_back({text, {}}); }
    void add_described_item(const std::string& text, const std::string&,
                            const std::string& description) override {
        items.push_back({text, description});
    }
    void set_selected_index(int) override {}

    std::vector<Item> items;
};

// One line a port, "COM33\t/dev/ttyUSB0\tFT232R USB UART, FTDI (0403:6001)"; a port the system does not
// describe (a pseudo-terminal) has no third column. device_of gives each name's device path.
std::string port_lines(const std::vector<Port_listing::Item>& items,
                       std::string (*device_of)(const std::string& name));
// The same as a JSON array of objects: name, device, and description where there is one.
std::string port_json(const std::vector<Port_listing::Item>& items,
                      std::string (*device_of)(const std::string& name));

} // namespace ovex::flash_cli
