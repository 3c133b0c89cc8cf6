#include "serial/Tserial_event.h"
#include "tests/serial/pty_ports.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

void ignore(void*, Tserial_event&, Notification) {}

struct Refusal {
    const char* label;
    const char* name;   // nullptr: no name given
    const char* target; // published as COM5; nullptr: left as the folder has it
    Open_result result;
    const char* reason;
};

class Open_error : public testing::TestWithParam<Refusal> {
protected:
    test::Ports_dir ports_;
    Tserial_event watcher_{&ignore, nullptr};
};

// The code stays as it was; the system's reason comes beside it, with a hint where one helps.
TEST_P(Open_error, a_refused_open_keeps_the_systems_reason_until_an_open_works) {
    if (GetParam().target != nullptr)
        ports_.publish("COM5", GetParam().target);
    EXPECT_EQ(watcher_.open_device(GetParam().name, 115200, no_parity, 8), GetParam().result);
    EXPECT_EQ(watcher_.open_error, GetParam().reason);

    test::Pty pty;
    ports_.publish("COM6", pty.port_path());
    ASSERT_EQ(watcher_.open_device("COM6", 115200, no_parity, 8), opened);
    EXPECT_EQ(watcher_.open_error, "");
    watcher_.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Open_error,
    testing::Values(Refusal{"no_device", "COM5", nullptr, open_failed, "No such file or directory"},
                    Refusal{"not_a_tty", "COM5", "/dev/null", open_failed,
                            "Inappropriate ioctl for device: the device is not a serial port"},
                    Refusal{"unmapped", "COM0x", nullptr, open_failed, "No device for this port name"},
                    Refusal{"no_name", "", nullptr, no_name, "No port name"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

// The parity codes reach the line as the system's flags; a code out of range is refused as a line failure.
TEST(Open_error_line, a_parity_code_out_of_range_is_a_line_failure_with_a_reason) {
    test::Ports_dir ports;
    test::Pty pty;
    ports.publish("COM6", pty.port_path());
    Tserial_event watcher(&ignore, nullptr);
    EXPECT_EQ(watcher.open_device("COM6", 115200, 3, 8), line_failed);
    EXPECT_EQ(watcher.open_error, "Line parameters the port does not support");
}

} // namespace
} // namespace ovex
