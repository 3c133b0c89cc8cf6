#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovex {

// The port as the link sees it after a service tick.
struct Port_view {
    std::string_view name;
    bool open = false;
    // The link manager means the port to be open; false after it closed a silent one.
    bool link_open = false;
    // A valid frame came since the port was opened.
    bool answering = false;
    // Open, but its device hung up or went away (an adapter pulled out); the link closes it once the
    // controller has been silent long enough, and opens it again when it is back.
    bool lost = false;
    // Why the last open failed; only looked at while the port is closed.
    std::string open_error;
    // The controller's echo text, empty until it answered one.
    std::string_view echo;
};

// What a record line of the port tells, for those who keep it as data.
enum class Port_change : std::uint8_t {
    opened,
    // Closed under the link: another port chosen.
    closed,
    // The device went away (an adapter pulled out), or the link closed the port because the controller
    // fell silent.
    lost,
    reopened,
    answering,
};

// What changed since the last tick, in words.
struct Port_news {
    // Lines for the session record: the port opened, lost, closed and why, reopened, the controller
    // answering.
    std::vector<std::string> records;
    // What each of those lines tells, in the same order.
    std::vector<Port_change> changes;
    // The port's open-failure reason when it changed ("COM7: Permission denied: ..."); empty when the port
    // opened and the last reason no longer holds.
    std::optional<std::string> reason;
};

// Follows the port from tick to tick and says what changed, once per change. A controller that stays
// silent makes the link close and reopen the port twice a second: after the first close and reopen those
// turns are only counted, and the count is told when the controller answers again.
class Port_history {
public:
    Port_news follow(const Port_view& view);

private:
    void opened(const Port_view& view, Port_news& news);
    void closed(const Port_view& view, Port_news& news);
    void answered(const Port_view& view, Port_news& news);
    void follow_loss(const Port_view& view, Port_news& news);
    void follow_reason(const Port_view& view, Port_news& news);
    static void tell(Port_news& news, Port_change change, std::string line);

    std::string name_;
    bool open_ = false;
    bool answered_ = false;
    // The last close was the link's, for silence: the next open of the same port is a reopen.
    bool closed_for_silence_ = false;
    // This open period began with a reopen; when it stays silent, its close is not told.
    bool reopened_ = false;
    bool last_close_told_ = false;
    // The open port's loss has been told; the close that follows it needs no words of its own.
    bool lost_ = false;
    // Reopens since the controller last answered.
    unsigned long reopens_ = 0;
    // The reason last told, in its two parts.
    std::string reason_port_;
    std::string reason_;
};

} // namespace ovex
