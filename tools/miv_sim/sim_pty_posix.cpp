/*
 * Opens a pseudo-terminal, publishes its device side under a COM name as a symbolic link in the
 * ports folder, and carries bytes between it and the engine. open picks or checks the name, sets
 * up both descriptors and creates the link as its last step; a failure on the way goes through
 * close, which also serves the destructor and a second open. After that, each pump reads what the
 * terminal sent, collects the engine's answer in held_ and writes as much as the line accepts.
 * What is left in held_ waits for the next pump.
 */
#include "tools/miv_sim/Sim_pty.h"

#include "tools/miv_sim/Sim_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ovex::sim {

namespace {

// The most output kept for a terminal that is not reading; pump drops what goes beyond it, so
// held_ cannot grow without end.
constexpr std::size_t held_max = 64 * 1024;

// Raw mode switches off echo, line editing and newline translation, any of which would alter
// binary frames on their way through the terminal layer.
bool make_raw(int fd) {
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B115200);
    ::cfsetospeed(&line, B115200);
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

// Absent, or a link whose target is gone.
bool entry_free(const std::string& path) {
    struct stat entry {};
    // Only ENOENT proves the name absent. Another error, such as a folder that may not be
    // searched, counts as taken.
    if (::lstat(path.c_str(), &entry) != 0)
        return errno == ENOENT;
    struct stat target {};
    return S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
}

std::string link_target(const std::string& path) {
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A path
    // that is missing or no link gives an empty string.
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

const char* pty_result_text(Pty_result result) {
    switch (result) {
    case Pty_result::ok:
        return "ok";
    case Pty_result::no_pty:
        return "cannot open a pseudo-terminal";
    case Pty_result::no_folder:
        return "cannot create the ports folder";
    case Pty_result::name_taken:
        return "the port name is taken by a live device";
    case Pty_result::no_free_name:
        return "COM0 ... COM99 are all taken";
    case Pty_result::cannot_publish:
        return "cannot create the port entry";
    }
    return "?";
}

Sim_pty::~Sim_pty() {
    close();
}

Pty_result Sim_pty::open(const std::string& ports_dir, const std::string& wanted_name) {
    close();
    std::error_code error;
    std::filesystem::create_directories(ports_dir, error);
    // The folder itself is tested rather than the error of create_directories, so one that already
    // exists is accepted.
    if (!std::filesystem::is_directory(ports_dir, error))
        return Pty_result::no_folder;

    std::string name = wanted_name;
    if (name.empty()) {
        // The lowest free number wins: with COM0 and COM1 live and COM2 a link to a vanished
        // device, COM2 is chosen and its stale link is replaced by the rename below.
        for (int number = 0; number <= 99 && name.empty(); ++number) {
            if (entry_free(ports_dir + "/COM" + std::to_string(number)))
                name = "COM" + std::to_string(number);
        }
        if (name.empty())
            return Pty_result::no_free_name;
    } else if (!valid_port_name(name) || !entry_free(ports_dir + "/" + name)) {
        return Pty_result::name_taken;
    }

    controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char device[128] = {};
    if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0 ||
        ::ptsname_r(controller_, device, sizeof device) != 0) {
        close();
        return Pty_result::no_pty;
    }
    device_path_ = device;
    // The device side stays open here for the whole life of the port. Without it, reads on the
    // controller side would fail with EIO whenever the terminal closes the port, and pump would
    // report a broken line.
    device_ = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device_ < 0 || !make_raw(device_)) {
        close();
        return Pty_result::no_pty;
    }

    // A link made aside and renamed into place: the terminal never sees a half-made entry.
    const std::string link = ports_dir + "/" + name;
    // The process number keeps two simulators in the same folder from using the same temporary
    // name.
    const std::string aside = ports_dir + "/." + name + ".miv-sim." + std::to_string(::getpid());
    ::unlink(aside.c_str());
    if (::symlink(device, aside.c_str()) != 0 || ::rename(aside.c_str(), link.c_str()) != 0) {
        ::unlink(aside.c_str());
        close();
        return Pty_result::cannot_publish;
    }
    // Set only after the rename succeeded. Until then link_path_ is empty, so the close calls on
    // the failure paths leave the folder's entries alone.
    name_ = name;
    link_path_ = link;
    return Pty_result::ok;
}

bool Sim_pty::pump(Sim_engine& engine) {
    if (controller_ < 0)
        return false;
    if (!read_into(engine))
        return false;
    // Input is read first, so an answer the engine has ready at once leaves in the same pump.
    std::vector<std::uint8_t> out = engine.take_output();
    // Bytes nobody takes are lost, as on a real line with nothing listening.
    const std::size_t room = held_max - held_.size();
    // With 65000 bytes held the room is 536, so of 1000 new bytes the first 536 are kept and 464
    // are counted as lost.
    if (out.size() > room) {
        lost_ += out.size() - room;
        out.resize(room);
    }
    held_.insert(held_.end(), out.begin(), out.end());
    return write_held();
}

std::size_t Sim_pty::unread_by_terminal() const {
    int unread = 0;
    if (device_ < 0 || ::ioctl(device_, FIONREAD, &unread) != 0 || unread < 0)
        return 0;
    return static_cast<std::size_t>(unread);
}

bool Sim_pty::read_into(Sim_engine& engine) {
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = ::read(controller_, chunk, sizeof chunk);
        if (got > 0) {
            engine.receive(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EIO only while no one holds the device side, which we always do.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool Sim_pty::write_held() {
    std::size_t done = 0;
    while (done < held_.size()) {
        const ssize_t sent = ::write(controller_, held_.data() + done, held_.size() - done);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            sent_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // The line is full: the loop stops without an error, and the unsent rest stays at the
        // front of held_ in its order.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
}

void Sim_pty::close() {
    // The link is removed only while it still points to this device, since another program may
    // have replaced it. This is done before the descriptors are closed, while the system cannot
    // yet give the same device path to a new pseudo-terminal.
    if (!link_path_.empty() && link_target(link_path_) == device_path_)
        ::unlink(link_path_.c_str());
    if (device_ >= 0)
        ::close(device_);
    if (controller_ >= 0)
        ::close(controller_);
    device_ = controller_ = -1;
    link_path_.clear();
    name_.clear();
    device_path_.clear();
    held_.clear();
    sent_ = 0;
}

} // namespace ovex::sim
