/*
 * Turns signal sets into CSV text that gathers in waiting_, which write_out empties into the file.
 * A non-null file_ means recording; a failed write nulls it through close, so record then returns
 * false until start succeeds again.
 */
#include "signals/Signal_recorder.h"

#include "signals/File_names.h"
#include "signals/Signal_csv.h"

namespace ovex {

Signal_recorder::~Signal_recorder() {
    stop();
}

bool Signal_recorder::start(const std::filesystem::path& path, bool german, Csv_style style,
                            Clock::time_point now) {
    stop();
    path_ = path;
    rows_ = 0;
    german_ = german;
    style_ = style;
    file_ = open_file(path, "wb");
    if (file_ == nullptr)
        return false;
    waiting_ = std::string(csv_signature) + csv_header(german, style);
    return write_out(now);
}

bool Signal_recorder::record(std::string_view time_stamp, const T_signaly& set, Clock::time_point now) {
    if (file_ == nullptr)
        return false;
    waiting_ += csv_row(time_stamp, set, german_, style_);
    ++rows_;
    // After a write at 10.0 s, a row at 10.9 s waits and one at 11.0 s takes both out.
    if (now - last_write_ < flush_every)
        return true;
    return write_out(now);
}

bool Signal_recorder::stop() {
    if (file_ == nullptr)
        return true;
    const bool written = write_out(last_write_);
    // close stands first so that it is called even after a failed write; file_ is null by then and
    // close returns true, so written carries the failure.
    return close() && written;
}

bool Signal_recorder::write_out(Clock::time_point now) {
    last_write_ = now;
    // fwrite may only fill the stdio buffer; the flush brings a write error out here.
    const bool written =
        std::fwrite(waiting_.data(), 1, waiting_.size(), file_) == waiting_.size() && std::fflush(file_) == 0;
    waiting_.clear();
    if (!written)
        close();
    return written;
}

bool Signal_recorder::close() {
    waiting_.clear();
    if (file_ == nullptr)
        return true;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

} // namespace ovex
