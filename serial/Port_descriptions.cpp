#include "serial/Port_descriptions.h"

#include "serial/Port_names.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ovex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view built_in_port = "built-in serial port";
constexpr std::size_t text_max = 128;

// Texts come from the device itself: one line of printable characters, trimmed and kept short.
std::string clean_text(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; },
        ' ');
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() > text_max)
        text.resize(text_max);
    return text;
}

std::string read_attribute(const fs::path& device, const char* name) {
    std::ifstream file(device / name);
    std::string line;
    std::getline(file, line);
    return clean_text(line);
}

std::string join_named(const std::string& product, const std::string& maker) {
    if (product.empty() || maker.empty())
        return product + maker;
    return product + ", " + maker;
}

std::string with_ids(std::string text, const std::string& vendor, const std::string& product_id) {
    if (vendor.empty() || product_id.empty())
        return text;
    if (text.empty())
        text = "USB serial adapter";
    return text + " (" + vendor + ":" + product_id + ")";
}

std::string usb_description(const fs::path& usb_device) {
    return with_ids(
        join_named(read_attribute(usb_device, "product"), read_attribute(usb_device, "manufacturer")),
        read_attribute(usb_device, "idVendor"), read_attribute(usb_device, "idProduct"));
}

// The USB device a tty hangs under is the nearest folder above it with a vendor id; none for a port on the
// machine's own bus.
fs::path usb_device_above(fs::path device, const fs::path& sys_root) {
    std::error_code error;
    for (; device.has_relative_path() && device != sys_root; device = device.parent_path()) {
        if (fs::exists(device / "idVendor", error))
            return device;
    }
    return {};
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The four hex digits after key ("VID_") in a hardware id, lower case; empty when it has none.
std::string hardware_id_field(const std::string& hardware_id, const std::string& key) {
    const std::string id = lower(hardware_id);
    const std::size_t at = id.find(lower(key));
    if (at == std::string::npos || id.size() < at + key.size() + 4)
        return {};
    const std::string digits = id.substr(at + key.size(), 4);
    const bool hex =
        std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    return hex ? digits : std::string();
}

// "(Standard port types)" and the like say nothing about the maker.
std::string named_maker(const std::string& manufacturer) {
    const std::string maker = clean_text(manufacturer);
    return maker.starts_with('(') ? std::string() : maker;
}

// What the parentheses that end a friendly name hold ("COM3" of "USB Serial Port (COM3)"); empty when it
// ends otherwise.
std::string in_end_parentheses(const std::string& text) {
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos || !text.ends_with(')'))
        return {};
    return text.substr(open + 1, text.size() - open - 2);
}

} // namespace

std::string tty_description(const fs::path& sys_root, const std::string& device_path) {
    std::error_code error;
    const fs::path device_node = fs::canonical(device_path, error);
    if (error || !device_node.has_filename())
        return {};
    const fs::path root = fs::canonical(sys_root, error);
    if (error)
        return {};
    const fs::path device = fs::canonical(root / "class" / "tty" / device_node.filename() / "device", error);
    if (error)
        return {};
    const fs::path usb = usb_device_above(device, root);
    return usb.empty() ? std::string(built_in_port) : usb_description(usb);
}

std::string setup_port_name(const Setup_port& port) {
    const std::string name = clean_text(port.port_name);
    if (is_port_name(name))
        return name;
    const std::string named = in_end_parentheses(clean_text(port.friendly_name));
    return is_port_name(named) ? named : std::string();
}

// The system appends the port's own name ("(COM3)", "(LPT1)") to the friendly name; the list shows it
// already.
std::string setup_port_description(const Setup_port& port) {
    std::string text = clean_text(port.friendly_name);
    const std::string own_name = in_end_parentheses(text);
    if (!own_name.empty() && (own_name == clean_text(port.port_name) || is_port_name(own_name)))
        text = clean_text(text.substr(0, text.rfind('(')));
    const std::string vendor = hardware_id_field(port.hardware_id, "VID_");
    const std::string product = hardware_id_field(port.hardware_id, "PID_");
    if (vendor.empty() || product.empty())
        return text;
    return with_ids(join_named(text, named_maker(port.manufacturer)), vendor, product);
}

} // namespace ovex
