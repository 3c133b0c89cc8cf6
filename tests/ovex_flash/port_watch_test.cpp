#include "tools/ovex_flash/Port_listing.h"
#include "tools/ovex_flash/Port_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovex::flash_cli {
namespace {

// A tick's look: lost, opens so far, frames so far.
struct Tick {
    bool lost;
    std::uint32_t opens;
    unsigned long frames;
};

TEST(Port_watch, ALossIsToldOnceAtOnceAndAReopenWhenTheControllerAnswersOnIt) {
    const struct {
        const char* name;
        std::vector<Tick> ticks;
        std::vector<Port_turn> told;
        std::uint32_t reconnects;
    } cases[] = {
        {"quiet", {{false, 1, 5}, {false, 1, 6}}, {}, 0},
        // Pulled out: the watcher has ended, the link still holds the port until the silence closes it.
        {"pulled and back",
         {{true, 1, 5}, {true, 1, 5}, {false, 1, 5}, {false, 2, 5}, {false, 2, 5}, {false, 2, 6}},
         {Port_turn::lost, Port_turn::back},
         1},
        {"pulled for good", {{true, 1, 5}, {true, 1, 5}, {false, 1, 5}, {false, 1, 5}}, {Port_turn::lost}, 0},
        // A silent controller: the link closes and reopens the port without the device going.
        {"silent for a while",
         {{false, 1, 5}, {false, 2, 5}, {false, 3, 5}, {false, 3, 7}},
         {Port_turn::back},
         2},
        {"pulled twice",
         {{true, 1, 5}, {false, 2, 5}, {false, 2, 6}, {true, 2, 6}, {false, 3, 6}, {false, 3, 8}},
         {Port_turn::lost, Port_turn::back, Port_turn::lost, Port_turn::back},
         2},
        {"reopened, never answering", {{true, 1, 5}, {false, 2, 5}, {false, 2, 5}}, {Port_turn::lost}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Port_watch watch;
        watch.start({false, 1, 4});
        std::vector<Port_turn> told;
        for (const Tick& tick : c.ticks) {
            const Port_turn turn = watch.follow({tick.lost, tick.opens, tick.frames});
            if (turn != Port_turn::none)
                told.push_back(turn);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(watch.reconnects(), c.reconnects);
    }
}

std::string device_of(const std::string& name) {
    return name == "COM33" ? "/dev/ttyUSB0" : "/tmp/ports/" + name;
}

// The list as the window's drop-down gets it: a USB adapter with what it is, a pseudo-terminal without.
TEST(Port_listing, PortsAreListedWithTheDescriptionsTheWindowShows) {
    Port_listing listing;
    listing.add_item("stale", "");
    listing.clear();
    listing.add_described_item("COM7", "/tmp/ports/COM7", "");
    listing.add_described_item("COM33", "/dev/ttyUSB0\nQEMU USB SERIAL, QEMU (0403:6001)",
                               "QEMU USB SERIAL, QEMU (0403:6001)");
    listing.add_item("COM40", "/tmp/ports/COM40");
    EXPECT_EQ(port_lines(listing.items, device_of), "COM7\t/tmp/ports/COM7\n"
                                                    "COM33\t/dev/ttyUSB0\tQEMU USB SERIAL, QEMU (0403:6001)\n"
                                                    "COM40\t/tmp/ports/COM40\n");
    EXPECT_EQ(
        port_json(listing.items, device_of),
        R"j([{"name":"COM7","device":"/tmp/ports/COM7"},)j"
        R"j({"name":"COM33","device":"/dev/ttyUSB0","description":"QEMU USB SERIAL, QEMU (0403:6001)"},)j"
        R"j({"name":"COM40","device":"/tmp/ports/COM40"}])j");
    EXPECT_EQ(port_json({}, device_of), "[]");
}

} // namespace
} // namespace ovex::flash_cli
