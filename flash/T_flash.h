#pragma once

#include "flash/File_load.h"
#include "flash/T_ihex_line.h"
#include "flash/T_segment.h"
#include "flash/T_srec_line.h"
#include "log/Message_box.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace ovex {

// The PC-side copy of the controller's memory: 1 MiB, index = controller address, erased value 0xFF.
// Image files are loaded into it and configuration files saved from it, always confined to address windows.
class T_flash {
public:
    static constexpr std::uint32_t image_size = 0x100000;
    static constexpr std::uint8_t erased = 0xFF;

    // Load failures are shown through box, which must outlive the image.
    explicit T_flash(Message_box& box);

    // Every byte back to 0xFF; the codecs keep their state.
    void clear();
    // The image byte at address, which must be below image_size.
    std::uint8_t* at(std::uint32_t address) { return image_.get() + address; }
    const std::uint8_t* at(std::uint32_t address) const { return image_.get() + address; }
    // False, writing nothing, when the bytes would reach past the image.
    bool put(std::uint32_t address, const std::uint8_t* source, std::uint32_t count);
    // One past the last byte that is not 0xFF, raised to minimum, with the low eight bits set.
    std::uint32_t used_end(std::uint32_t minimum) const;

    // Reads an Intel HEX or S-record file, storing the data records that lie wholly inside one window.
    // On failure shows "File read error occurred!", with the file and why beneath it, and says why in the
    // result; lines read before stay in the image.
    File_load load_file(const std::filesystem::path& file_name, const T_segment& windows);
    // Writes the windows as S3 lines. False, leaving any earlier file as it was, when the file cannot be
    // written (why in error: a file the user may not write is refused) or a window reaches past the image.
    bool save_file(const std::filesystem::path& file_name, const T_segment& windows) const;
    bool save_file(const std::filesystem::path& file_name, const T_segment& windows,
                   std::error_code& error) const;

    T_srec_line srec;
    T_ihex_line ihex;

private:
    enum class Outcome { stored, skipped, bad_record, past_image };

    Outcome take_line(std::string_view line, const T_segment& windows);
    Outcome store(std::uint64_t address, const std::uint8_t* data, std::uint32_t count,
                  const T_segment& windows);
    File_load read_lines(std::FILE* file, const T_segment& windows);

    Message_box& box_;
    std::unique_ptr<std::uint8_t[]> image_;
};

} // namespace ovex
