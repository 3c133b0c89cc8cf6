#include "tools/ovex_flash/Console_progress.h"

#include "tools/ovex_flash/Console.h"
#include "tools/ovex_flash/Json_summary.h"

#include <algorithm>
#include <utility>

namespace ovex::flash_cli {

namespace {

// A terminal line is redrawn at most this often; more would cost more than the transfer.
constexpr auto redraw_every = std::chrono::milliseconds(100);

} // namespace

Console_progress::Console_progress(std::FILE* out, bool terminal, std::function<bool()> cancel)
    : out_(out), terminal_(terminal), cancel_(std::move(cancel)) {}

void Console_progress::begin(std::string label, std::uint32_t start) {
    label_ = std::move(label);
    start_ = start;
    total_ = 0;
    remaining_ = 0;
    blocks_ = 0;
    sent_any_ = false;
    cancelled_ = false;
    last_tenth_ = 0;
}

void Console_progress::show(std::string_view, std::uint32_t total, bool visible) {
    // Hiding draws nothing: finish draws the last line once the program knows how the operation ended.
    if (!visible)
        return;
    total_ = total;
    remaining_ = total;
    started_ = Clock::now();
    // Forgets the previous operation's last redraw, so that its time does not hold back the first
    // line of this one.
    drawn_ = {};
    draw(false);
}

void Console_progress::finish(bool whole) {
    // After a failure the remainder is left alone, so the last line shows where the operation
    // stopped.
    if (whole)
        remaining_ = 0;
    // Cancel waits for the block in flight; an abort gave up on it.
    draw(true);
}

void Console_progress::update(std::uint32_t remaining) {
    // A repeated remainder means the same block went out again and is not counted. The first call
    // counts even though its remainder may still equal the total.
    if (!sent_any_ || remaining != remaining_)
        ++blocks_;
    sent_any_ = true;
    remaining_ = remaining;
    draw(false);
}

// The line names the operation itself; a verify's differences are told at its end.
void Console_progress::set_text(std::string_view) {}

bool Console_progress::cancel_requested() {
    // Gives true once per operation; later calls give false until begin clears cancelled_.
    if (cancelled_ || !cancel_ || !cancel_())
        return false;
    cancelled_ = true;
    return true;
}

std::uint32_t Console_progress::percent_done() const {
    return progress_percent(remaining_, total_);
}

std::string Console_progress::line() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    const std::uint32_t done = total_ - remaining_;
    char text[160];
    std::string speed = "-";
    std::string left = "-";
    if (seconds > 0.2 && blocks_ > 1) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.1f blocks/s", blocks_ / seconds);
        speed = figure;
        if (done > 0) {
            const auto rest = static_cast<unsigned long>(seconds * remaining_ / done + 0.5);
            std::snprintf(figure, sizeof figure, "%lu:%02lu left", rest / 60, rest % 60);
            left = figure;
        }
    }
    // The last address done, inclusive as the summary's range end is; the first one before any is done.
    const std::uint32_t address = done == 0 ? start_ : start_ + done - 1;
    std::snprintf(text, sizeof text, "%s %3u %%  %s  %s  %s", label_.c_str(),
                  static_cast<unsigned>(percent_done()), hex_address(address).c_str(), speed.c_str(),
                  left.c_str());
    return text;
}

void Console_progress::draw(bool final_line) {
    if (out_ == nullptr)
        return;
    const Clock::time_point now = Clock::now();
    if (terminal_) {
        if (!final_line && now - drawn_ < redraw_every)
            return;
        drawn_ = now;
        std::string text = line();
        // Blanks over what a longer line left; no escape sequences, so every console shows it.
        const std::size_t width = text.size();
        if (width < drawn_width_)
            text.append(drawn_width_ - width, ' ');
        drawn_width_ = width;
        write_text(out_, "\r" + text + (final_line ? "\n" : ""));
        drawn_width_ = final_line ? 0 : drawn_width_;
        std::fflush(out_);
        return;
    }
    const std::uint32_t tenth = percent_done() / 10;
    if (!final_line && tenth <= last_tenth_ && sent_any_)
        return;
    last_tenth_ = std::max(last_tenth_, tenth);
    write_text(out_, line() + "\n");
    std::fflush(out_);
}

} // namespace ovex::flash_cli
