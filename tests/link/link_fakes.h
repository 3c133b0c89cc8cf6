/*
 * In-memory trace and counter that append each call to public vectors in call order, so a test can
 * compare afterwards what the link reported.
 */
#pragma once

#include "link/Frame_counter.h"
#include "link/Frame_trace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovex::test {

using Bytes = std::vector<std::uint8_t>;

struct Traced_frame {
    Bytes bytes;
    std::uint8_t direction;
    std::string label;
    std::string detail;
    bool operator==(const Traced_frame&) const = default;
};

class Recording_trace final : public Frame_trace {
public:
    void log_frame(const std::uint8_t* frame, std::uint32_t length, std::uint8_t direction,
                   std::string_view label, std::string_view detail) override {
        // The bytes and both texts are copied because the caller's buffer may be gone afterwards:
        // LinkOnSim, for one, traces received frames from an array local to its tick.
        frames.push_back({Bytes(frame, frame + length), direction, std::string(label), std::string(detail)});
    }
    void log_text(std::string_view text) override { texts.emplace_back(text); }

    std::vector<Traced_frame> frames;
    std::vector<std::string> texts;
};

class Recording_counter final : public Frame_counter {
public:
    void show(std::string_view decimal) override { shown.emplace_back(decimal); }
    std::vector<std::string> shown;
};

} // namespace ovex::test
