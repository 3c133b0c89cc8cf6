/*
 * Builds the pseudo-terminals and the ports folder that the serial tests run against. A Pty opens
 * a connected pair and puts it in raw mode; bytes written to the peer then come out of the port
 * side unchanged, and the other way round. A Ports_dir sets OVEX_PORTS_DIR for the whole process
 * and clears it when destroyed, so two of them should not be alive at once.
 */
#include "tests/serial/pty_ports.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace ovex::test {

namespace fs = std::filesystem;

namespace {

// Raw mode turns off echo, line editing and newline translation, which would otherwise alter
// binary data or send it back.
void make_raw(int fd) {
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        throw std::runtime_error("tcgetattr on a pty failed");
    ::cfmakeraw(&line);
    if (::tcsetattr(fd, TCSANOW, &line) != 0)
        throw std::runtime_error("tcsetattr on a pty failed");
}

constexpr int port_count = 100;

} // namespace

Bytes counting_bytes(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t index = 0; index < count; ++index)
        bytes[index] = static_cast<std::uint8_t>(first + index);
    return bytes;
}

Pty::Pty() {
    if (::openpty(&peer_, &port_side_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    make_raw(peer_);
    make_raw(port_side_);
    char name[128] = {};
    if (::ptsname_r(peer_, name, sizeof name) != 0)
        throw std::runtime_error("ptsname_r failed");
    port_path_ = name;
}

Pty::~Pty() {
    hang_up();
    ::close(port_side_);
}

void Pty::peer_write(const Bytes& bytes) {
    std::size_t done = 0;
    // A write may take just part of the data, so the loop goes on from done until the rest is out;
    // a signal that interrupts it is no failure.
    while (done < bytes.size()) {
        const ssize_t sent = ::write(peer_, bytes.data() + done, bytes.size() - done);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            throw std::runtime_error("write to the pty peer failed");
        done += static_cast<std::size_t>(sent);
    }
}

Bytes Pty::peer_read(std::size_t count, std::chrono::milliseconds limit) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd peer{peer_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, so the total wait
        // stays bound by limit.
        if (::poll(&peer, 1, static_cast<int>(left.count())) <= 0)
            continue;
        std::uint8_t chunk[4096];
        // Reading no more than is still wanted leaves further bytes in the pty for the next call.
        const ssize_t n = ::read(peer_, chunk, std::min(sizeof chunk, count - got.size()));
        if (n > 0)
            got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

void Pty::hang_up() {
    if (peer_ >= 0)
        ::close(peer_);
    // The destructor calls hang_up again; -1 keeps it from closing a descriptor number that may
    // have been reused since.
    peer_ = -1;
}

Ports_dir::Ports_dir() {
    fs::create_directory(path());
    for (int number = 0; number < port_count; ++number)
        unpublish("COM" + std::to_string(number));
    ::setenv("OVEX_PORTS_DIR", path().c_str(), 1);
}

Ports_dir::~Ports_dir() {
    ::unsetenv("OVEX_PORTS_DIR");
}

void Ports_dir::publish(const std::string& name, const fs::path& target) {
    // A symlink cannot be created over an existing entry, so the old one goes first.
    remove(name);
    fs::create_symlink(target, path() / name);
}

void Ports_dir::unpublish(const std::string& name) {
    // The relative target is looked up inside the ports folder, where no entry has that name.
    publish(name, "nothing-here");
}

void Ports_dir::remove(const std::string& name) {
    std::error_code ignored;
    fs::remove(path() / name, ignored);
}

} // namespace ovex::test
