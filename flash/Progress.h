#pragma once

#include <cstdint>
#include <string_view>

namespace ovex {

// The progress window as the block transfer drives it. The application binds the real window; tests bind
// their own. Texts are the program's own (UTF-8).
class Progress {
public:
    virtual ~Progress() = default;
    // Sets the text and the amount that is 100 %, shows or hides the window and puts the bar back to 0.
    // A visible show also drops a Cancel click that nobody consumed.
    virtual void show(std::string_view text, std::uint32_t total, bool visible) = 0;
    // Moves the bar to the share of total that is no longer remaining; nothing happens while total is 0.
    virtual void update(std::uint32_t remaining) = 0;
    virtual void set_text(std::string_view text) = 0;
    // True once per Cancel click: the query consumes it.
    virtual bool cancel_requested() = 0;
};

// The bar position for remaining of total, 0 to 100. Computed wide, so large totals cannot wrap.
std::uint32_t progress_percent(std::uint32_t remaining, std::uint32_t total);

} // namespace ovex
