/*
 * Runs a kernel and its initramfs under QEMU with a USB serial adapter tied to a serial line of
 * the host, sends commands into the guest, and pulls and plugs the adapter. The constructor starts
 * QEMU, which listens on two Unix sockets; boot has to come next, as it connects both and waits
 * until the guest answers a first command. Commands and their output share the control socket,
 * while changes to the devices go through QMP. Events read while a QMP reply is awaited are kept
 * for wait_event. A command that overruns its limit costs the control connection, so later runs
 * fail at once.
 */
#include "tests/qemu/guest_machine.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ovex::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The byte that ends a command's output, before its id and exit code.
constexpr char end_mark = '\x1e';

// Takes the first executable match in the order of PATH. When there is none, the bare name is
// returned and the failure shows when the program is started.
std::filesystem::path program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

// Puts a backslash before each quote and backslash, so a"b becomes "a\"b".
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The id has to stay "line": the constructor's arguments, plug_command and change_line all refer
// to the character device by it.
std::string add_line_command(const std::filesystem::path& line) {
    return R"({"execute":"chardev-add","arguments":{"id":"line","backend":{"type":"serial","data":{"device":)" +
           json_string(line.string()) + "}}}}";
}

// The adapter's id and the bus xhci.0 match the device QEMU is started with, so an adapter plugged
// in later can be removed by the same pull_command.
const std::string plug_command =
    R"({"execute":"device_add","arguments":{"driver":"usb-serial","id":"adapter","chardev":"line","bus":"xhci.0"}})";
const std::string pull_command = R"({"execute":"device_del","arguments":{"id":"adapter"}})";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

Unix_socket::~Unix_socket() {
    close();
}

// fd_ is -1 while nothing is connected, so closing twice, as when the destructor follows the close
// in run, does nothing the second time.
void Unix_socket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Tries again every 20 ms, because QEMU needs a moment after its start to create the socket. Each
// try uses a new descriptor, as POSIX leaves a socket's state unspecified after a failed connect.
bool Unix_socket::connect(const std::filesystem::path& path, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal size is refused too, since strcpy also writes the terminating zero: with 108 bytes of
    // sun_path, 107 characters fit.
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    while (Clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool Unix_socket::send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // One call may take only part of the text, so the loop goes on from sent. MSG_NOSIGNAL
        // turns a vanished QEMU into an error return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// An empty string means nothing came within the limit and the caller may ask again; nullopt means
// the other end closed or the read failed, and the callers give up.
std::optional<std::string> Unix_socket::receive(std::chrono::milliseconds limit) {
    pollfd wanted{fd_, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, static_cast<int>(limit.count()));
    if (ready <= 0)
        return std::string();
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

Guest_machine::Guest_machine(const Guest_files& files, const std::filesystem::path& line)
    : files_(files), qmp_path_(files.sockets / "qmp.sock"), control_path_(files.sockets / "control.sock"),
      trace_path_(files.work / "adapter-trace.log") {
    std::filesystem::create_directories(files_.work);
    // What an earlier run left in the same folders goes before QEMU starts, so that no old trace
    // is read as this run's.
    std::filesystem::remove(qmp_path_);
    std::filesystem::remove(control_path_);
    std::filesystem::remove(trace_path_);
    // With wait=off QEMU boots without waiting for a client on its sockets. panic=-1 asks for a
    // reboot right after a kernel panic, and -no-reboot turns that into an exit, which boot can
    // report.
    std::vector<std::string> args{
        program_on_path("qemu-system-x86_64").string(),
        // The machines' KVM cannot run a stock kernel; software emulation boots it in seconds.
        "-accel", "tcg", "-smp", "1", "-m", "1024", "-nodefaults", "-nic", "none", "-no-reboot", "-display",
        "none", "-monitor", "none", "-kernel", files_.kernel.string(), "-initrd", files_.initramfs.string(),
        "-append", "console=ttyS0 quiet panic=-1", "-serial",
        "file:" + (files_.work / "console.log").string(), "-qmp",
        "unix:" + qmp_path_.string() + ",server=on,wait=off", "-chardev",
        "serial,id=line,path=" + line.string(), "-device", "qemu-xhci,id=xhci", "-device",
        "usb-serial,chardev=line,id=adapter,bus=xhci.0", "-device", "virtio-serial-pci", "-chardev",
        "socket,id=control,path=" + control_path_.string() + ",server=on,wait=off", "-device",
        "virtserialport,chardev=control,name=ctl",
        // Each request of the guest's driver to the adapter, time-stamped: DTR and RTS among them.
        "-msg", "timestamp=on", "-trace", "enable=usb_serial_handle_control,file=" + trace_path_.string()};
    Child_setup setup;
    setup.output = files_.work / "qemu.log";
    setup.errors_to_output = true;
    qemu_ = std::make_unique<Child_process>(std::move(args), setup);
}

Guest_machine::~Guest_machine() {
    if (qemu_ && qemu_->started()) {
        qemu_->signal(SIGKILL);
        qemu_->wait();
    }
}

bool Guest_machine::boot(std::chrono::milliseconds limit) {
    if (start_guest(limit))
        return true;
    // What QEMU itself said, when it ended.
    const std::string said = read_file(files_.work / "qemu.log");
    // The zero limit asks without waiting. An exit code and an end by signal are looked at
    // separately, as either one means QEMU is gone.
    if (qemu_->exit_code(std::chrono::milliseconds(0)) != -1 || qemu_->end_signal() != 0)
        why_ += "; QEMU ended: " + said.substr(0, 200);
    return false;
}

bool Guest_machine::start_guest(std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    // One deadline covers all the stages: time spent on the sockets is missing from what the guest
    // has left to answer.
    const auto deadline = start + limit;
    if (!qemu_->started()) {
        why_ = "qemu-system-x86_64 did not start";
        return false;
    }
    if (!qmp_socket_.connect(qmp_path_, deadline) || !control_.connect(control_path_, deadline)) {
        why_ = "QEMU made no sockets";
        return false;
    }
    // QMP accepts no other command until the capabilities have been negotiated.
    if (!qmp(R"({"execute":"qmp_capabilities"})")) {
        why_ = "QMP did not answer";
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const Guest_run first = run("true", left);
    if (first.code != 0) {
        const std::string console = read_file(files_.work / "console.log");
        // Only the last 600 characters of the console are quoted, where a boot that got stuck
        // shows how far it came.
        why_ = "the guest did not answer within " + std::to_string(limit.count() / 1000) +
               " s; console: " + console.substr(console.size() > 600 ? console.size() - 600 : 0);
        return false;
    }
    boot_seconds_ = seconds_since(start);
    return true;
}

Guest_run Guest_machine::run(const std::string& command, std::chrono::milliseconds limit) {
    return run(command, limit, {});
}

// Sends "id command" as one line and expects the output, then the mark, the id, a space, the exit
// code and a line break. For id 5 and a command printing hi, the reply is hi, a line break, 0x1E
// and "5 0", which gives code 0.
Guest_run Guest_machine::run(const std::string& command, std::chrono::milliseconds limit,
                             const std::function<void(const std::string&)>& on_line) {
    Guest_run result;
    const auto start = Clock::now();
    const std::string id = std::to_string(next_id_++);
    // The id ties the mark to this command, and the space after it keeps id 1 from matching the
    // start of id 12.
    const std::string end = std::string(1, end_mark) + id + " ";
    control_input_.clear();
    if (!control_.connected() || !control_.send(id + " " + command + "\n"))
        return result;
    std::size_t told = 0;
    while (Clock::now() < start + limit) {
        const std::optional<std::string> got = control_.receive(20ms);
        if (!got)
            break;
        control_input_ += *got;
        // The whole buffer is searched after each read, so a mark split between two reads is still
        // found.
        const std::size_t at = control_input_.find(end);
        const std::size_t output_end = at == std::string::npos ? control_input_.size() : at;
        if (on_line) {
            // told is where the first unreported line starts. Without a further line break find
            // returns npos, which is never below output_end, so an unfinished line waits for the
            // next read.
            for (std::size_t line_end; (line_end = control_input_.find('\n', told)) < output_end;
                 told = line_end + 1)
                on_line(control_input_.substr(told, line_end - told));
        }
        if (at == std::string::npos)
            continue;
        // The code counts only once its line break is in; otherwise a 12 cut after the first digit
        // would be read as 1.
        const std::size_t code_end = control_input_.find('\n', at);
        if (code_end == std::string::npos)
            continue;
        result.output = control_input_.substr(0, at);
        result.code = std::atoi(control_input_.substr(at + end.size(), code_end - at - end.size()).c_str());
        result.seconds = seconds_since(start);
        control_input_.erase(0, code_end + 1);
        return result;
    }
    result.output = control_input_;
    result.seconds = seconds_since(start);
    // A command left running would answer into the next one's output: the channel is given up.
    control_.close();
    return result;
}

bool Guest_machine::qmp(const std::string& command) {
    if (!qmp_socket_.send(command + "\n"))
        return false;
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        for (std::size_t line_end; (line_end = qmp_input_.find('\n')) != std::string::npos;) {
            const std::string line = qmp_input_.substr(0, line_end);
            qmp_input_.erase(0, line_end + 1);
            // Only one command is under way at a time, so the first return or error line is its
            // answer.
            if (line.find("\"return\"") != std::string::npos)
                return true;
            if (line.find("\"error\"") != std::string::npos) {
                why_ = line;
                return false;
            }
            // An event: kept for wait_event, which looks at what came since.
            qmp_events_ += line + "\n";
        }
        const std::optional<std::string> got = qmp_socket_.receive(50ms);
        if (!got)
            return false;
        qmp_input_ += *got;
    }
    return false;
}

bool Guest_machine::wait_event(const std::string& name, std::chrono::milliseconds limit) {
    // The blank after the colon belongs to the match, since QEMU writes its events that way.
    const std::string wanted = "\"event\": \"" + name + "\"";
    const auto deadline = Clock::now() + limit;
    for (;;) {
        for (std::size_t line_end; (line_end = qmp_input_.find('\n')) != std::string::npos;) {
            qmp_events_ += qmp_input_.substr(0, line_end + 1);
            qmp_input_.erase(0, line_end + 1);
        }
        if (const std::size_t at = qmp_events_.find(wanted); at != std::string::npos) {
            // Drops the event found and all older ones, so the next wait needs a newer one.
            qmp_events_.erase(0, qmp_events_.find('\n', at) + 1);
            return true;
        }
        if (Clock::now() > deadline)
            return false;
        const std::optional<std::string> got = qmp_socket_.receive(20ms);
        if (!got)
            return false;
        qmp_input_ += *got;
    }
}

bool Guest_machine::pull() {
    // Cleared before the command, not after it: an event from an earlier pull must not count, and
    // the new one may arrive ahead of the command's reply. That reply only says the removal was
    // accepted; DEVICE_DELETED says it is done.
    qmp_events_.clear();
    return qmp(pull_command) && wait_event("DEVICE_DELETED", 10s);
}

bool Guest_machine::plug() {
    return qmp(plug_command);
}

bool Guest_machine::change_line(const std::filesystem::path& line) {
    // The old line has to go first because the new one takes over its id. QEMU refuses to remove a
    // character device in use, so the adapter must be pulled before this and plugged in again
    // afterwards.
    return qmp(R"({"execute":"chardev-remove","arguments":{"id":"line"}})") && qmp(add_line_command(line));
}

std::string Guest_machine::adapter_trace() const {
    return read_file(trace_path_);
}

} // namespace ovex::test
