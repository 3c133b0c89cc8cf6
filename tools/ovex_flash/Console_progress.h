#pragma once

#include "flash/Progress.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ovex::flash_cli {

// The progress window's part for the command line: the advance of one operation on standard error, as one
// line redrawn in place on a terminal or plain lines at every tenth otherwise; Ctrl-C as its Cancel. It
// also keeps where the operation got to, for the summary.
class Console_progress final : public Progress {
public:
    using Clock = std::chrono::steady_clock;

    // out null: nothing is shown. cancel: asked when the transfer asks for Cancel.
    Console_progress(std::FILE* out, bool terminal, std::function<bool()> cancel);

    // Before each operation: its label ("write", "verify", "read") and the first address of its window.
    void begin(std::string label, std::uint32_t start);

    void show(std::string_view text, std::uint32_t total, bool visible) override;
    void update(std::uint32_t remaining) override;
    void set_text(std::string_view text) override;
    bool cancel_requested() override;
    // After the operation has ended: the last line, at 100 % when every block was done.
    void finish(bool whole);

    // Called at the first differing block of a verify, while its reply is still the link's current frame.
    std::function<void()> on_data_differs;

    // Blocks answered in this operation, a block sent again counted once: after an abort the block left
    // unanswered is not among them.
    std::uint32_t blocks() const { return ended_unanswered_ ? blocks_ - 1 : blocks_; }
    bool cancelled() const { return cancelled_; }
    // The first address not known to be done: the block left unanswered, or after Cancel the block that
    // would have gone next.
    std::uint32_t stopped_at() const;
    std::uint32_t percent_done() const;

    static constexpr std::uint32_t block_size = 256;

private:
    void draw(bool final_line);
    std::string line() const;

    std::FILE* out_;
    bool terminal_;
    std::function<bool()> cancel_;
    std::string label_;
    std::uint32_t start_ = 0;
    std::uint32_t total_ = 0;
    std::uint32_t remaining_ = 0;
    std::uint32_t blocks_ = 0;
    bool sent_any_ = false;
    bool cancelled_ = false;
    bool ended_unanswered_ = false;
    std::uint32_t last_tenth_ = 0;
    std::size_t drawn_width_ = 0;
    Clock::time_point started_{};
    Clock::time_point drawn_{};
};

} // namespace ovex::flash_cli
