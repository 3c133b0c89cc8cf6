#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ovex::test {

// A call the link made on its port, with the tick it was made in.
struct Event {
    int tick;
    std::string what;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{" << event.tick << ", " << event.what << "}";
}

// A controller that never answers, its port opened on tick 2, up to tick 105: the echo request goes out on
// the first tick in state 1, the port closes on the 50th tick in state 1 and opens again on the next, and
// the echo is asked anew.
inline const std::vector<Event> silent_controller_events{
    {3, "send 3"},  {52, "close"},        {53, "open 115200"}, {54, "send 3"},
    {103, "close"}, {104, "open 115200"}, {105, "send 3"},
};

} // namespace ovex::test
