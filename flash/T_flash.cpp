#include "flash/T_flash.h"

#include "flash/Line_reader.h"
#include "signals/File_names.h"
#include "signals/Messages.h"
#include "signals/My_util.h"
#include "signals/Safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ovex {

namespace {

constexpr std::uint32_t line_bytes = 16;

struct File_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Lines never cross a 16-byte boundary.
std::uint64_t line_length(std::uint64_t address, std::uint64_t end) {
    // From 0x5005 the boundary is 0x5010, so the first line takes 11 bytes and later ones start
    // aligned; an aligned address gets the full 16.
    const std::uint64_t boundary = (address + line_bytes) & ~std::uint64_t{line_bytes - 1};
    return end < boundary ? end - address : boundary - address;
}

} // namespace

T_flash::T_flash(Message_box& box) : ihex(box), box_(box), image_(new std::uint8_t[image_size]) {
    clear();
}

void T_flash::clear() {
    std::memset(image_.get(), erased, image_size);
}

bool T_flash::put(std::uint32_t address, const std::uint8_t* source, std::uint32_t count) {
    if (std::uint64_t{address} + count > image_size)
        return false;
    copy_bytes(source, at(address), count);
    return true;
}

std::uint32_t T_flash::used_end(std::uint32_t minimum) const {
    // Scanning down from the top finds the same last used byte as a rising scan, eight bytes at a time.
    const std::uint8_t* image = image_.get();
    std::uint32_t last = image_size;
    while (last >= 8) {
        std::uint64_t word;
        std::memcpy(&word, image + last - 8, sizeof word);
        // All ones reads the same in either byte order, so one compare tests eight erased bytes.
        if (word != ~std::uint64_t{0})
            break;
        last -= 8;
    }
    while (last > 0 && image[last - 1] == erased)
        --last;
    if (last < minimum)
        last = minimum;
    // With the last used byte at 0x5000, last is 0x5001 and the result 0x50FF.
    return last | 0xFF;
}

T_flash::Outcome T_flash::store(std::uint64_t address, const std::uint8_t* data, std::uint32_t count,
                                const T_segment& windows) {
    if (count == 0)
        return Outcome::skipped;
    if (address > 0xFFFFFFFF || !windows.contains(static_cast<std::uint32_t>(address), count))
        return Outcome::skipped;
    return put(static_cast<std::uint32_t>(address), data, count) ? Outcome::stored : Outcome::past_image;
}

T_flash::Outcome T_flash::take_line(std::string_view line, const T_segment& windows) {
    const bool is_srec = srec.parse(line);
    const bool is_ihex = ihex.parse(line);
    if (is_srec)
        return srec.has_data() ? store(srec.address, srec.data(), srec.data_count, windows)
                               : Outcome::skipped;
    if (is_ihex)
        return ihex.has_data() ? store(ihex.address(), ihex.data(), ihex.data_count, windows)
                               : Outcome::skipped;
    return Outcome::bad_record;
}

File_load T_flash::read_lines(std::FILE* file, const T_segment& windows) {
    Line_reader reader(file);
    std::string_view line;
    File_load load;
    for (load.line = 1;; ++load.line) {
        errno = 0;
        switch (reader.next(line)) {
        case Line_reader::Result::end:
            load.line = 0;
            return load;
        case Line_reader::Result::too_long:
            load.failure = File_load::Failure::line_too_long;
            return load;
        case Line_reader::Result::read_error:
            load.failure = File_load::Failure::read_error;
            load.system_error = errno != 0 ? errno : EIO;
            return load;
        case Line_reader::Result::line:
            break;
        }
        if (line.empty())
            continue;
        switch (take_line(line, windows)) {
        case Outcome::stored:
        case Outcome::skipped:
            break;
        case Outcome::bad_record:
            load.failure = File_load::Failure::bad_record;
            return load;
        case Outcome::past_image:
            load.failure = File_load::Failure::past_image;
            return load;
        }
    }
}

File_load T_flash::load_file(const std::filesystem::path& file_name, const T_segment& windows) {
    ihex.reset();
    File_load load;
    {
        const std::unique_ptr<std::FILE, File_closer> file(open_file(file_name, "rb"));
        if (file) {
            load = read_lines(file.get(), windows);
        } else {
            load.failure = File_load::Failure::cannot_open;
            load.system_error = errno != 0 ? errno : ENOENT;
        }
    }
    if (!load) {
        const std::string file = utf8_text(std::filesystem::path(file_name).make_preferred());
        box_.show_with_detail(Message_kind::error, std::string(msg_text(msg_file_read_error)),
                              load_failure_text(file, load));
    }
    return load;
}

bool T_flash::save_file(const std::filesystem::path& file_name, const T_segment& windows) const {
    std::error_code ignored;
    return save_file(file_name, windows, ignored);
}

bool T_flash::save_file(const std::filesystem::path& file_name, const T_segment& windows,
                        std::error_code& error) const {
    std::string content;
    T_segment rest = windows;
    while (rest.any()) {
        std::uint64_t address = rest.first_start();
        const std::uint64_t end = address + rest.first_length();
        rest.drop_first();
        // The image ends here; a window beyond it has nothing to write.
        if (end > image_size) {
            error = std::make_error_code(std::errc::invalid_argument);
            return false;
        }
        while (address < end) {
            const auto n = static_cast<std::uint32_t>(line_length(address, end));
            const auto a = static_cast<std::uint32_t>(address);
            content += T_srec_line::write_line(at(a), a, n);
            content += "\r\n";
            address += n;
        }
    }
    return write_file_atomically(file_name, content, error);
}

} // namespace ovex
