#pragma once

#include "support/eventually.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ovex::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes 0, 1, 2 ... wrapping at 256, starting at first.
Bytes counting_bytes(std::size_t count, std::uint8_t first = 0);

// A pseudo-terminal in raw mode: the port side is the device the watcher opens, the peer plays the
// controller. The test keeps the port side open too, to look at the line and stop its output.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& port_path() const { return port_path_; }
    int port_side() const { return port_side_; }

    void peer_write(const Bytes& bytes);
    // Whatever the peer receives within the limit, up to count bytes.
    Bytes peer_read(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Closes the peer, as a USB adapter pulled out hangs the port up.
    void hang_up();

private:
    int peer_ = -1;
    int port_side_ = -1;
    std::string port_path_;
};

// A private ports folder published through OVEX_PORTS_DIR while the object lives. Every COMn starts with an
// entry that leads nowhere, so that serial devices of the machine under the fixed map stay out of the tests.
class Ports_dir {
public:
    Ports_dir();
    ~Ports_dir();
    Ports_dir(const Ports_dir&) = delete;
    Ports_dir& operator=(const Ports_dir&) = delete;

    // The entry name, pointing at target (replacing what was there).
    void publish(const std::string& name, const std::filesystem::path& target);
    void unpublish(const std::string& name);
    // Removes the entry, so that the name falls back to the fixed map.
    void remove(const std::string& name);
    std::filesystem::path path() const { return root_ / "ports"; }
    const std::filesystem::path& root() const { return root_.path(); }

private:
    Temp_dir root_;
};

} // namespace ovex::test
