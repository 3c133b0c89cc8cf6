#include "tools/ovex_flash/Flash_session.h"

#include "app/Link_tick.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace ovex::flash_cli {

namespace {

constexpr std::uint32_t line_rate = 115200;

} // namespace

Transfer_end transfer_end(const Transfer_outcome& outcome) {
    switch (outcome.end) {
    case Transfer_outcome::End::cancelled:
        return Transfer_end::cancelled;
    case Transfer_outcome::End::aborted:
        return Transfer_end::aborted;
    case Transfer_outcome::End::completed:
        break;
    }
    const bool differs =
        outcome.operation == Transfer_outcome::Operation::verify && outcome.differing_bytes > 0;
    return differs ? Transfer_end::differs : Transfer_end::done;
}

std::chrono::steady_clock::time_point Service_clock::next_due() {
    const auto now = std::chrono::steady_clock::now();
    next_ += period;
    if (next_ < now)
        next_ = now;
    return next_;
}

Flash_session::Flash_session(Console_progress& progress, bool protocol2, std::function<bool()> interrupted)
    : transfer(flash, transfer_link, progress, boxes), progress_(progress),
      interrupted_(std::move(interrupted)) {
    link.set_protocol2(protocol2 ? 1 : 0);
    transfer.set_observer(&ended_);
    port.rx_wake().turn_on();
}

// While the receiver hunts for a frame, the answer the transfer waits for is what it waits for: woken for the
// whole of it at once rather than for its first bytes and then again for the rest. Any other frame is taken
// by the tick all the same.
std::uint32_t Flash_session::bytes_to_wait_for() const {
    const std::uint32_t wanted = link.receive_wants();
    return link.rx_state == rx_hunting ? std::max(wanted, transfer.awaited_answer_length()) : wanted;
}

void Flash_session::receive_until(std::chrono::steady_clock::time_point due,
                                  const std::function<void()>& take) {
    while (std::chrono::steady_clock::now() < due) {
        if (!port.is_open()) {
            std::this_thread::sleep_until(due);
            return;
        }
        // The answer is taken once the port can take the block it sends: one that came while the last
        // request was still being handed over would be refused and lost, and then waited for in vain.
        const std::uint32_t wanted = bytes_to_wait_for();
        const auto ready = [&] { return port.rx_count() >= wanted && port.watcher().write_busy.load() == 0; };
        if (!port.rx_wake().wait(wanted, due, ready))
            return;
        link_receive_arrived(link, transfer, take);
    }
}

void Flash_session::tick(const std::function<void()>& take) {
    receive_until(clock_.next_due(), take);
    clock_.count_tick();
    if (link_tick(link, transfer)) {
        if (take)
            take();
        link.frame_done();
    }
    // Looked at every tick: the link closes a port that stays silent, and then nothing shows how it ended.
    if (port.is_open() && port.watcher().running.load() == 0)
        watcher_ended_ = true;
    if (after_tick)
        after_tick();
}

bool Flash_session::port_lost() const {
    return watcher_ended_ || (!port_name_.empty() && !serial::probe_port(port_name_));
}

Connect_result Flash_session::connect(const std::string& port_name) {
    if (!serial::probe_port(port_name))
        return Connect_result::absent;
    port_name_ = port_name;
    // The first step builds the port list; the port is then chosen as the user chooses it in the window.
    tick();
    link.select_port(port_name, line_rate);
    if (!port.has_selection())
        return Connect_result::not_listed;
    unsigned long waited = 0;
    while (!link.is_open()) {
        if (interrupted_())
            return Connect_result::interrupted;
        if (++waited > open_ticks)
            return Connect_result::cannot_open;
        tick();
    }
    for (waited = 0; tally.received == 0; ++waited) {
        if (interrupted_())
            return Connect_result::interrupted;
        if (waited >= answer_ticks)
            return Connect_result::no_answer;
        tick();
    }
    return Connect_result::connected;
}

Transfer_end Flash_session::run(const std::function<void(Block_transfer&)>& start, const T_segment& window,
                                const std::string& label) {
    boxes.shown.clear();
    ended_.outcome = Transfer_outcome{};
    progress_.begin(label, window.first_start());
    start(transfer);
    while (transfer.busy())
        tick();
    const Transfer_end end = transfer_end(ended_.outcome);
    progress_.finish(end == Transfer_end::done || end == Transfer_end::differs);
    return end;
}

} // namespace ovex::flash_cli
