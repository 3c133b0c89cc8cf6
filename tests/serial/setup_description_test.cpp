#include "serial/Port_descriptions.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

struct Setup_case {
    Setup_port port;
    const char* name;
    const char* description;
};

void PrintTo(const Setup_case& c, std::ostream* out) {
    *out << '"' << c.port.friendly_name << "\" / \"" << c.port.hardware_id << '"';
}

class SetupPortText : public testing::TestWithParam<Setup_case> {};

TEST_P(SetupPortText, NameAndDescription) {
    EXPECT_EQ(setup_port_name(GetParam().port), GetParam().name);
    EXPECT_EQ(setup_port_description(GetParam().port), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupPortText,
    testing::Values(
        Setup_case{{"COM3", "USB Serial Port (COM3)", "FTDI", "FTDIBUS\\COMPORT&VID_0403&PID_6001"},
                   "COM3",
                   "USB Serial Port, FTDI (0403:6001)"},
        Setup_case{{"COM1", "Communications Port (COM1)", "(Standard port types)", "ACPI\\PNP0501"},
                   "COM1",
                   "Communications Port"},
        // The maker in parentheses says nothing; the ids still count, lower case as Linux writes them.
        Setup_case{
            {"COM4", "USB Serial Device (COM4)", "(Standard port types)", "USB\\Vid_2341&Pid_0043&REV_0001"},
            "COM4",
            "USB Serial Device (2341:0043)"},
        // No PortName value: the name at the end of the friendly name.
        Setup_case{{"", "USB-SERIAL CH340 (COM12)", "wch.cn", "USB\\VID_1A86&PID_7523&REV_0264"},
                   "COM12",
                   "USB-SERIAL CH340, wch.cn (1a86:7523)"},
        // PortName wins over the friendly name.
        Setup_case{{"COM5", "Prolific USB-to-Serial Comm Port (COM9)", "Prolific", "USB\\VID_067B&PID_2303"},
                   "COM5",
                   "Prolific USB-to-Serial Comm Port, Prolific (067b:2303)"},
        // Printer ports share the class; neither they nor a broken id name a port.
        Setup_case{
            {"LPT1", "Printer Port (LPT1)", "(Standard port types)", "ACPI\\PNP0400"}, "", "Printer Port"},
        Setup_case{{"", "Bluetooth link", "Microsoft", "BTHENUM\\VID_12&PID_XYZW"}, "", "Bluetooth link"},
        Setup_case{{"", "", "", ""}, "", ""},
        // Device texts are one line.
        Setup_case{{"COM6", "Odd\r\nPort (COM6)", "Maker\t", "USB\\VID_0001&PID_0002"},
                   "COM6",
                   "Odd  Port, Maker (0001:0002)"}));

} // namespace
} // namespace ovex
