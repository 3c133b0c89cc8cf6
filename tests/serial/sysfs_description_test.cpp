#include "serial/Port_descriptions.h"
#include "serial/Port_names.h"
#include "tests/serial/pty_ports.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ovex {
namespace {

namespace fs = std::filesystem;

// A made-up machine shaped as Linux shows it: device nodes under dev/, each tty in sys/class/tty with a
// device link into sys/devices, where a USB adapter's ids sit in the USB device folder above its interface.
class FakeSysfs : public testing::Test {
protected:
    FakeSysfs() {
        usb_device("usb1/1-2", {{"idVendor", "0403\n"},
                                {"idProduct", "6001\n"},
                                {"manufacturer", "FTDI\n"},
                                {"product", "FT232R USB UART\n"}});
        tty("ttyUSB0", "usb1/1-2/1-2:1.0/ttyUSB0");
        // A CDC modem's tty hangs straight off its interface; this one names no maker.
        usb_device("usb1/1-3", {{"idVendor", "2341\n"}, {"idProduct", "0043\n"}, {"product", "  Uno\t\n"}});
        tty("ttyACM0", "usb1/1-3/1-3:1.0");
        usb_device("usb1/1-4", {{"idVendor", "1a86\n"}, {"idProduct", "7523\n"}});
        tty("ttyUSB1", "usb1/1-4/1-4:1.0/ttyUSB1");
        tty("ttyS0", "pnp0/00:01");
        // A tty without a device behind it, as the console.
        fs::create_directories(sys() / "class/tty/console");
        node("console");
        fs::create_directories(dev() / "serial/by-id");
        fs::create_symlink("../../ttyUSB0", dev() / "serial/by-id" / by_id);
    }

    fs::path sys() const { return dir_ / "sys"; }
    fs::path dev() const { return dir_ / "dev"; }
    fs::path devices() const { return sys() / "devices/pci0000:00/0000:00:14.0"; }

    void usb_device(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
        fs::create_directories(devices() / path);
        for (const auto& [name, content] : files)
            test::write_file(devices() / path / name, content);
    }

    void tty(const std::string& name, const std::string& device) {
        fs::create_directories(devices() / device);
        fs::create_directories(sys() / "class/tty" / name);
        fs::create_symlink(devices() / device, sys() / "class/tty" / name / "device");
        node(name);
    }

    void node(const std::string& name) {
        fs::create_directories(dev());
        test::write_file(dev() / name, "");
    }

    static constexpr const char* by_id = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    test::Temp_dir dir_;
};

TEST_F(FakeSysfs, DescribesEachKindOfTty) {
    const struct {
        const char* node;
        const char* description;
    } cases[] = {
        {"ttyUSB0", "FT232R USB UART, FTDI (0403:6001)"},
        {"ttyACM0", "Uno (2341:0043)"},
        {"ttyUSB1", "USB serial adapter (1a86:7523)"},
        {"ttyS0", "built-in serial port"},
        {"console", ""},
        {"ttyUSB7", ""}, // no such node
    };
    for (const auto& c : cases)
        EXPECT_EQ(tty_description(sys(), (dev() / c.node).string()), c.description) << c.node;
}

TEST_F(FakeSysfs, NoSysfsTreeNoDescription) {
    EXPECT_EQ(tty_description(dir_ / "nothing", (dev() / "ttyUSB0").string()), "");
    EXPECT_EQ(tty_description(sys(), ""), "");
}

// A stable name for an adapter: the ports folder's COMn leads to its /dev/serial/by-id entry, which leads
// to whatever ttyUSB number it has today.
TEST_F(FakeSysfs, PortsFolderLinkThroughSerialById) {
    test::Ports_dir ports;
    ports.publish("COM40", dev() / "serial/by-id" / by_id);

    EXPECT_EQ(port_device_path("COM40"), (ports.path() / "COM40").string());
    EXPECT_EQ(tty_description(sys(), port_device_path("COM40")), "FT232R USB UART, FTDI (0403:6001)");
}

TEST(PresentPorts, ByIdLinkToALiveDeviceIsListedUnderItsComName) {
    test::Ports_dir ports;
    test::Pty adapter;
    test::Pty other;
    const fs::path by_id = ports.root() / "by-id";
    fs::create_directories(by_id);
    fs::create_symlink(adapter.port_path(), by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ports.publish("COM40", by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ports.publish("COM3", other.port_path());
    // An adapter unplugged: its by-id entry is gone, the COM name leads nowhere.
    ports.publish("COM41", by_id / "usb-FTDI_FT232R_USB_UART_GONE-if00-port0");

    const std::vector<Port_info> present = present_ports();
    std::vector<std::string> names;
    std::transform(present.begin(), present.end(), std::back_inserter(names),
                   [](const Port_info& port) { return port.name; });
    EXPECT_EQ(names, (std::vector<std::string>{"COM3", "COM40"}));
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[1].device_path, (ports.path() / "COM40").string());
    EXPECT_EQ(present[1].description, "") << "a pseudo-terminal is nothing sysfs describes";
}

} // namespace
} // namespace ovex
