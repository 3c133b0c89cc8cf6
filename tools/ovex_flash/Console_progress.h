#pragma once

#include "flash/Progress.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ovex::flash_cli {

// The progress window's part for the command line: the advance of one operation on standard error, as one
// line redrawn in place on a terminal or plain lines at every tenth otherwise; Ctrl-C as its Cancel. How
// the operation ended is the transfer's to tell, not this line's.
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

    // Blocks sent in this operation, a block sent again counted once.
    std::uint32_t blocks() const { return blocks_; }
    // The bar's position after the last block sent.
    std::uint32_t percent_done() const;
    // The first address of the block in flight, for words said while the operation runs.
    std::uint32_t position() const { return start_ + (total_ - remaining_); }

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
    std::uint32_t last_tenth_ = 0;
    std::size_t drawn_width_ = 0;
    Clock::time_point started_{};
    Clock::time_point drawn_{};
};

} // namespace ovex::flash_cli
