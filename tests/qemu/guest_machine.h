#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovex::test {

// A stream socket to a unix-domain path.
class Unix_socket {
public:
    Unix_socket() = default;
    ~Unix_socket();
    Unix_socket(const Unix_socket&) = delete;
    Unix_socket& operator=(const Unix_socket&) = delete;

    // Tries until the deadline: QEMU makes its sockets shortly after it starts.
    bool connect(const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline);
    bool send(const std::string& text);
    // What has arrived within the limit (empty when nothing did); nullopt once the peer has closed.
    std::optional<std::string> receive(std::chrono::milliseconds limit);
    bool connected() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
};

// What one command in the guest came to.
struct Guest_run {
    // Its exit code; -1 when it did not end within its limit or the channel broke.
    int code = -1;
    std::string output;
    double seconds = 0;
};

// The files the guest is made of (scripts/qemu_guest.sh), where a run keeps its logs, and a folder with a
// short path for QEMU's sockets.
struct Guest_files {
    std::filesystem::path kernel;
    std::filesystem::path initramfs;
    std::filesystem::path work;
    std::filesystem::path sockets;
};

// A small Linux guest under QEMU's software emulation with an FTDI adapter on its USB bus, the adapter's line
// a host character device (miv-sim's pseudo-terminal). Commands run in the guest through a virtio port;
// the adapter is pulled out and plugged back through QMP, as a technician's hand does.
class Guest_machine {
public:
    Guest_machine(const Guest_files& files, const std::filesystem::path& line);
    ~Guest_machine();

    // Until the guest answers on its command channel; false (with why) when it does not within the limit.
    bool boot(std::chrono::milliseconds limit);
    const std::string& why() const { return why_; }
    double boot_seconds() const { return boot_seconds_; }

    // Runs a shell command in the guest and waits for its end.
    Guest_run run(const std::string& command, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The same, handing each line of output to on_line as it arrives.
    Guest_run run(const std::string& command, std::chrono::milliseconds limit,
                  const std::function<void(const std::string&)>& on_line);

    // The adapter out of its socket (true once QEMU has reported it gone), and back in.
    bool pull();
    bool plug();
    // The adapter's line moved to another host device; the adapter must be out.
    bool change_line(const std::filesystem::path& line);

    // QEMU's trace of what the guest's driver asked of the adapter, with time stamps.
    std::string adapter_trace() const;

private:
    bool start_guest(std::chrono::milliseconds limit);
    // Sends one QMP command and waits for its return; false on an error reply.
    bool qmp(const std::string& command);
    bool wait_event(const std::string& name, std::chrono::milliseconds limit);

    Guest_files files_;
    std::filesystem::path qmp_path_;
    std::filesystem::path control_path_;
    std::filesystem::path trace_path_;
    std::unique_ptr<Child_process> qemu_;
    Unix_socket qmp_socket_;
    Unix_socket control_;
    std::string qmp_input_;
    // Events that came while waiting for a command's return, for wait_event.
    std::string qmp_events_;
    std::string control_input_;
    unsigned long next_id_ = 0;
    unsigned long line_number_ = 0;
    std::string why_;
    double boot_seconds_ = 0;
};

} // namespace ovex::test
