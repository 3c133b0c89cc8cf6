#pragma once

#include <string_view>

namespace ovex {

// The main window's `test` box, where the codec shows how many candidate frames it has checked.
class Frame_counter {
public:
    virtual ~Frame_counter() = default;
    virtual void show(std::string_view decimal) = 0;
};

} // namespace ovex
