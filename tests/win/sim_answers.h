#pragma once

#include "tests/link/frames.h"
#include "tools/miv_sim/Sim_engine.h"

#include <algorithm>
#include <string>

namespace ovex::test {

// What the simulator answers, built here from the frame layout rather than by its engine.
inline Address sim_address() {
    Address address{};
    std::copy(sim::default_address.begin(), sim::default_address.end(), address.begin());
    return address;
}

inline Bytes sim_echo_answer() {
    const std::string text = "MIV-SIM 1.0";
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return make_frame(4, data, sim_address());
}

inline Bytes sim_ping_answer() {
    return make_frame(2, {}, sim_address());
}

} // namespace ovex::test
