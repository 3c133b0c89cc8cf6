#pragma once

#include "tests/sim/wire.h"
#include "tools/miv_sim/Sim_engine.h"

#include <gtest/gtest.h>

namespace ovex::sim::test {

// An engine with its own text frames off, so every byte out answers a byte in.
inline Sim_config quiet_config() {
    Sim_config config;
    config.text_every = std::chrono::seconds(0);
    return config;
}

class Sim_test : public ::testing::Test {
protected:
    explicit Sim_test(Sim_config config = quiet_config()) : engine(std::move(config)) {}

    // Sends the bytes and takes whatever is on the line at once.
    Bytes exchange(const Bytes& request) {
        engine.receive(request);
        return engine.take_output();
    }
    Bytes ask(std::uint8_t command, const Bytes& data = {},
              std::optional<std::uint8_t> sequence = std::nullopt) {
        return exchange(wire_frame(command, data, zero_address, sequence));
    }

    Sim_engine engine;
};

} // namespace ovex::sim::test
