#include "signals/Safe_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ovex {

namespace {

bool write_all(int fd, std::string_view content) {
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path stands for: a symbolic link (or a chain of them) is followed to the file it leads to, which
// may not exist yet, so the write replaces that file and the link stays as the user made it.
std::string resolved_target(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    // A loop of links: the rename then fails like any write that cannot be done.
    return path;
}

// A new file beside path whose name nobody else uses, created as any new file of the user's is (0666 less
// the umask, and the folder's default ACL); -1 when none can be made.
int create_temporary(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> serial_number{0};
    const std::string stem = path + ".~" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(serial_number++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A replaced file keeps its permissions; a new one keeps what it was created with.
bool keep_mode(int fd, const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0)
        return true;
    return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

// Makes the rename itself survive a power cut.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    const std::string target = resolved_target(path.native());
    std::string temporary;
    const int fd = create_temporary(target, temporary);
    if (fd < 0)
        return false;
    const bool written = keep_mode(fd, target) && write_all(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        // The step that failed says why, not the clean-up after it.
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    sync_folder(folder_of(target));
    return true;
}

} // namespace ovex
