#include "tools/ovex_flash/Port_listing.h"

#include "tools/ovex_flash/Json_summary.h"

namespace ovex::flash_cli {

std::string port_lines(const std::vector<Port_listing::Item>& items,
                       std::string (*device_of)(const std::string& name)) {
    std::string lines;
    for (const Port_listing::Item& item : items) {
        lines += item.name + "\t" + device_of(item.name);
        if (!item.description.empty())
            lines += "\t" + item.description;
        lines += "\n";
    }
    return lines;
}

std::string port_json(const std::vector<Port_listing::Item>& items,
                      std::string (*device_of)(const std::string& name)) {
    std::string json = "[";
    for (const Port_listing::Item& item : items) {
        Json_object object;
        object.text("name", item.name);
        object.text("device", device_of(item.name));
        if (!item.description.empty())
            object.text("description", item.description);
        json += (json.size() > 1 ? "," : "") + object.str();
    }
    return json + "]";
}

} // namespace ovex::flash_cli
