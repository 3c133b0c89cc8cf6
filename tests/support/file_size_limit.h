#pragma once

// POSIX only: a file write beyond the limit fails with EFBIG, as on a full disk, without a full disk.
#include <csignal>
#include <sys/resource.h>

namespace ovex::test {

// Files may grow no further than `bytes` while the object lives.
class File_size_limit {
public:
    explicit File_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~File_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    File_size_limit(const File_size_limit&) = delete;
    File_size_limit& operator=(const File_size_limit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace ovex::test
