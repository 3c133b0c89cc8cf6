/*
 * Each test gets a fresh link that reaches a pseudo-terminal through the real serial classes, with
 * the port already open at 115200 baud.
 */
#pragma once

#include "app/Ini_file.h"
#include "link/Serial_link_port.h"
#include "link/komunikace.h"
#include "serial/serial.h"
#include "support/temp_dir.h"
#include "tests/link/link_fakes.h"
#include "tests/serial/pty_ports.h"

#include <gtest/gtest.h>

namespace ovex::test {

// The codec over the program's serial port, with a pseudo-terminal playing the controller.
class CodecOnPty : public testing::Test {
protected:
    void SetUp() override {
        // The name is published before the list is built, so that selecting COM7 can find it.
        ports_.publish("COM7", pty_.port_path());
        serial_.clear_port_list();
        serial_.build_port_list();
        serial_.select_by_name("COM7");
        serial_.open_port(115200);
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(serial_.is_open());
    }

    // Order matters: link_ is built from members above it and destroyed before them.
    Ports_dir ports_;
    Pty pty_;
    serial serial_;
    Serial_link_port port_{serial_};
    Recording_trace trace_;
    Recording_counter counter_;
    Temp_dir dir_;
    Tini_file settings_{(dir_ / "OVEX.INI").string()};
    komunikace link_{port_, settings_, trace_, counter_};
};

} // namespace ovex::test
