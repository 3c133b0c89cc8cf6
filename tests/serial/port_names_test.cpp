/*
 * Checks how a port name becomes a device: the number is read out of the name, the name is
 * resolved to a path, and the path is tested for a character device. Resolution looks in the
 * folder named by OVEX_PORTS_DIR first and otherwise uses a fixed map of numbers to /dev paths.
 * That variable belongs to the whole process, so the tests that resolve names set or clear it
 * themselves before they look anything up. Tables hold the boundary cases; pseudo-terminals stand
 * in for live devices.
 */
#include "serial/Port_io.h"
#include "serial/Port_names.h"
#include "tests/serial/pty_ports.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace ovex {
namespace {

namespace fs = std::filesystem;

struct Name_case {
    const char* name;
    int number; // -1: names no port
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the row in
// failure messages.
void PrintTo(const Name_case& c, std::ostream* out) {
    *out << '"' << c.name << "\" -> " << c.number;
}

class PortNumber : public testing::TestWithParam<Name_case> {};

TEST_P(PortNumber, OnlyComAndANumberUpTo99WithoutLeadingZero) {
    EXPECT_EQ(port_number(GetParam().name), GetParam().number);
    // The bound is >= 0 because COM0 is a valid name with number 0; -1 alone marks a refusal.
    EXPECT_EQ(is_port_name(GetParam().name), GetParam().number >= 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PortNumber,
                         testing::Values(Name_case{"COM0", 0}, Name_case{"COM1", 1}, Name_case{"COM9", 9},
                                         Name_case{"COM10", 10}, Name_case{"COM99", 99}, Name_case{"", -1},
                                         Name_case{"COM", -1}, Name_case{"COM00", -1}, Name_case{"COM01", -1},
                                         Name_case{"COM007", -1}, Name_case{"COM100", -1},
                                         Name_case{"com1", -1}, Name_case{"COM1 ", -1},
                                         Name_case{" COM1", -1}, Name_case{"COM-1", -1},
                                         Name_case{"COM+1", -1}, Name_case{"COMx", -1}, Name_case{"LPT1", -1},
                                         Name_case{"../x", -1}, Name_case{"COM1/..", -1},
                                         Name_case{"/dev/ttyS0", -1}));

struct Map_case {
    const char* name;
    const char* path; // empty: no device
};

void PrintTo(const Map_case& c, std::ostream* out) {
    *out << c.name << " -> \"" << c.path << '"';
}

class FixedPortMap : public testing::TestWithParam<Map_case> {
protected:
    // A value inherited from the environment would send the lookups to a folder instead of the
    // fixed map.
    void SetUp() override { ::unsetenv("OVEX_PORTS_DIR"); }
};

TEST_P(FixedPortMap, WithoutPortsFolder) {
    EXPECT_EQ(port_device_path(GetParam().name), GetParam().path);
}

// The rows sit at both ends of each run of 32 numbers. COM33 is 33 - 33 = 0 and gives ttyUSB0,
// COM64 gives ttyUSB31, and COM65 starts again at ttyACM0. COM0, COM97 and COM99 are valid names
// that still map to no device.
INSTANTIATE_TEST_SUITE_P(Table, FixedPortMap,
                         testing::Values(Map_case{"COM0", ""}, Map_case{"COM1", "/dev/ttyS0"},
                                         Map_case{"COM32", "/dev/ttyS31"}, Map_case{"COM33", "/dev/ttyUSB0"},
                                         Map_case{"COM64", "/dev/ttyUSB31"},
                                         Map_case{"COM65", "/dev/ttyACM0"},
                                         Map_case{"COM96", "/dev/ttyACM31"}, Map_case{"COM97", ""},
                                         Map_case{"COM99", ""}, Map_case{"COM007", ""}, Map_case{"ttyS0", ""},
                                         Map_case{"/dev/ttyS0", ""}));

TEST(PortsFolder, EntryWinsAndAMissingEntryFallsBackToTheFixedMap) {
    test::Ports_dir ports;
    ports.publish("COM33", "/dev/null");
    // Ports_dir starts with a dangling entry for COM34, and an entry wins even when dangling, so
    // it has to go before the fixed map is reached: 34 - 33 gives ttyUSB1.
    ports.remove("COM34");

    EXPECT_EQ(port_device_path("COM33"), (ports.path() / "COM33").string());
    EXPECT_EQ(port_device_path("COM34"), "/dev/ttyUSB1");
    // An entry that leads nowhere still names the port here; it does not fall back.
    EXPECT_EQ(port_device_path("COM35"), (ports.path() / "COM35").string());
}

TEST(PortsFolder, EmptyVariableMeansNoFolder) {
    ::setenv("OVEX_PORTS_DIR", "", 1);
    EXPECT_EQ(port_device_path("COM2"), "/dev/ttyS1");
    ::unsetenv("OVEX_PORTS_DIR");
}

// Entries with names that are no port name, and a path outside the folder, all leading to a live pty.
TEST(PortsFolder, NamesThatAreNoPortNameResolveToNothing) {
    test::Ports_dir ports;
    test::Pty pty;
    ports.publish("COM007", pty.port_path());
    ports.publish("COM100", pty.port_path());
    // The link lies beside the ports folder, where "../x" would arrive if the name were simply
    // joined to the folder's path.
    fs::create_symlink(pty.port_path(), ports.root() / "x");

    for (const std::string& name :
         std::vector<std::string>{"COM007", "COM100", "../x", pty.port_path(), "COM7/../COM007"}) {
        EXPECT_EQ(port_device_path(name), "") << name;
        EXPECT_FALSE(port_device_present(port_device_path(name))) << name;
    }
}

struct Present_case {
    const char* name;
    bool present;
};

void PrintTo(const Present_case& c, std::ostream* out) {
    *out << c.name << (c.present ? " present" : " absent");
}

class DevicePresent : public testing::TestWithParam<Present_case> {
protected:
    DevicePresent() {
        fs::create_directory(dir_ / "folder");
        test::write_file(dir_ / "file", "not a device");
        fs::create_symlink(pty_.port_path(), dir_ / "pty_link");
        // The link itself exists but its target does not, so a check that looked at the link
        // without following it would give a different answer.
        fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    }

    test::Temp_dir dir_;
    test::Pty pty_;
};

TEST_P(DevicePresent, OnlyACharacterDevice) {
    const std::string name = GetParam().name;
    // An empty name must stay an empty path; joined to dir_ it would name the directory and repeat
    // the folder case.
    const std::string path = name.empty() ? "" : (dir_ / name).string();
    EXPECT_EQ(port_device_present(path), GetParam().present);
}

INSTANTIATE_TEST_SUITE_P(Table, DevicePresent,
                         testing::Values(Present_case{"pty_link", true}, Present_case{"file", false},
                                         Present_case{"folder", false}, Present_case{"dangling", false},
                                         Present_case{"missing", false}, Present_case{"", false}));

TEST(PtyDevice, IsPresentByItsOwnPath) {
    test::Pty pty;
    EXPECT_TRUE(port_device_present(pty.port_path()));
}

} // namespace
} // namespace ovex
