#pragma once

#include "link/Link_port.h"
#include "serial/Rx_ring.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ovex::test {

// A serial port made of the real receive ring, fed by hand. Every read outside the unread bytes is counted,
// so that a test or the fuzzer can insist there are none. Its port list holds the names in `present`; what
// the link asks of it is written down in `calls`.
class Fake_port final : public Link_port {
public:
    // Stops at the first byte that finds the ring full; gives how many went in.
    std::size_t feed(const std::uint8_t* bytes, std::size_t count) {
        std::size_t taken = 0;
        while (taken < count && ring.put(bytes[taken]))
            ++taken;
        return taken;
    }
    std::size_t feed(const std::vector<std::uint8_t>& bytes) { return feed(bytes.data(), bytes.size()); }

    void write_bytes(const std::uint8_t* bytes, std::uint32_t count) override {
        writes.emplace_back(bytes, bytes + count);
        if (on_write)
            on_write(writes.back());
    }
    std::uint32_t rx_count() const override { return ring.count(); }
    std::uint8_t rx_peek(std::uint32_t offset) const override {
        if (offset >= ring.count())
            ++stray_reads;
        if (on_peek)
            on_peek();
        return ring.peek(offset);
    }
    void rx_discard(std::uint32_t count) override {
        if (count > ring.count()) {
            ++stray_reads;
            return;
        }
        ring.discard(count);
        discarded += count;
    }

    bool list_built() const override { return built; }
    void clear_port_list() override {
        calls.push_back("clear");
        listed.clear();
    }
    void build_port_list() override {
        calls.push_back("build");
        listed.assign(present.begin(), present.end());
        built = true;
    }
    bool probe_port(const std::string& name) const override {
        calls.push_back("probe " + name);
        return present.count(name) == 1;
    }
    bool has_selection() const override { return !selected.empty(); }
    void select_by_name(const std::string& name) override {
        calls.push_back("select " + name);
        if (open)
            close_port();
        if (std::find(listed.begin(), listed.end(), name) != listed.end())
            selected = name;
    }
    void open_port(std::uint32_t baud_rate) override {
        calls.push_back("open " + std::to_string(baud_rate));
        if (open)
            close_port();
        else
            open = !selected.empty() && present.count(selected) == 1 && !refuse_open;
        gone = gone && !open;
    }
    bool is_open() const override { return open; }
    bool lost() const override { return open && gone; }
    void close_port() override {
        calls.push_back("close");
        open = false;
    }
    std::string state_text() const override {
        return selected.empty() ? std::string() : selected + (open ? " open" : " close");
    }
    std::string open_error() const override { return refuse_open ? "Refused by the test" : ""; }
    void fill_list_control(List_control& box) override {
        box.clear();
        for (const auto& name : listed)
            box.add_item(name, "/dev/" + name);
    }

    Rx_ring ring;
    std::vector<std::vector<std::uint8_t>> writes;
    // Bytes removed since the start: the stream position of the read position.
    std::uint64_t discarded = 0;
    mutable std::uint32_t stray_reads = 0;

    // Called at every byte read, so a test can look at the reader between its reads.
    std::function<void()> on_peek;
    // Called with every block written, as a controller would hear it.
    std::function<void(const std::vector<std::uint8_t>&)> on_write;
    std::set<std::string> present;
    std::vector<std::string> listed;
    std::string selected;
    bool built = false;
    bool open = false;
    bool refuse_open = false;
    // The open port's device went away under it.
    bool gone = false;
    mutable std::vector<std::string> calls;
};

} // namespace ovex::test
