// A whole image file through T_flash::load_file, confined to the configuration and firmware windows. The
// input is the file, held in memory and opened by its /proc path as any other file. Nothing may land outside
// the windows, and a load that fails must say so exactly once.

#include "flash/T_flash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

class Counting_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind kind, const std::string&) override {
        if (kind == ovex::Message_kind::error)
            ++errors;
    }
    int errors = 0;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "load_file_fuzz: %s\n", what);
    std::abort();
}

struct Range {
    std::uint32_t start;
    std::uint32_t end;
};

// The addresses outside {0x5000, 0x4000} and {0xA000, 0x36000}.
constexpr Range outside[] = {{0, 0x5000}, {0x9000, 0xA000}, {0x40000, ovex::T_flash::image_size}};

ovex::T_segment windows() {
    ovex::T_segment list(0x5000, 0x4000);
    list.start[1] = 0xA000;
    list.length[1] = 0x36000;
    return list;
}

class Memory_file {
public:
    Memory_file() : fd_(::memfd_create("image", MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_)) {
        if (fd_ < 0)
            fail("no memory file");
    }
    void hold(const std::uint8_t* bytes, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0 ||
            (size > 0 && ::pwrite(fd_, bytes, size, 0) != static_cast<ssize_t>(size)))
            fail("cannot fill the memory file");
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static Counting_box box;
    static ovex::T_flash flash(box);
    static Memory_file file;
    static const std::vector<std::uint8_t> erased(ovex::T_flash::image_size, ovex::T_flash::erased);
    static const ovex::T_segment allowed = windows();

    file.hold(input, size);
    flash.clear();
    box.errors = 0;
    const bool loaded = static_cast<bool>(flash.load_file(file.path(), allowed));
    if (box.errors != (loaded ? 0 : 1))
        fail("the read error was not shown exactly once for a failed load");
    for (const Range& range : outside) {
        if (std::memcmp(flash.at(range.start), erased.data(), range.end - range.start) != 0)
            fail("the load wrote outside its windows");
    }
    return 0;
}
