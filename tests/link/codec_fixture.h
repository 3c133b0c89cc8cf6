/*
 * Gives codec tests a link wired to a fake serial port, a recording trace and a recording counter,
 * with settings in a temporary directory. A test feeds bytes into the port, steps the link and
 * reads the frame back. After the test, TearDown fails it if the codec peeked or discarded beyond
 * the unread bytes.
 */
#pragma once

#include "app/Ini_file.h"
#include "link/komunikace.h"
#include "support/temp_dir.h"
#include "tests/link/fake_port.h"
#include "tests/link/frames.h"
#include "tests/link/link_fakes.h"

#include <gtest/gtest.h>

namespace ovex::test {

class Codec : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(port_.stray_reads, 0u) << "the codec read outside the unread bytes";
    }

    // Steps until a frame is ready; the number of steps it took, or -1 when it never came within limit.
    int steps_until_ready(int limit = 4000) {
        for (int step = 1; step <= limit; ++step) {
            if (link_.receive_step())
                return step;
        }
        return -1;
    }

    Bytes current_frame() const {
        // 300 bytes is the longest frame accepted; with no frame ready, read_frame gives 0 and the
        // result is empty.
        Bytes buffer(300);
        buffer.resize(link_.read_frame(buffer.data()));
        return buffer;
    }

    void receive(const Bytes& frame) {
        ASSERT_EQ(port_.feed(frame), frame.size());
        ASSERT_GT(steps_until_ready(), 0);
        ASSERT_EQ(current_frame(), frame);
        link_.frame_done();
    }

    Fake_port port_;
    Recording_trace trace_;
    Recording_counter counter_;
    test::Temp_dir dir_;
    Tini_file settings_{(dir_ / "OVEX.INI").string()};
    // Declared last, so it is built after the objects passed to it and destroyed before them.
    komunikace link_{port_, settings_, trace_, counter_};
};

} // namespace ovex::test
