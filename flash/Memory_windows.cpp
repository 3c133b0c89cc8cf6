#include "flash/Memory_windows.h"

#include <algorithm>
#include <vector>

namespace ovex {

namespace {

constexpr std::uint32_t firmware_tail = 0x200;

} // namespace

T_segment firmware_window(const T_flash& flash) {
    const std::uint32_t start = firmware_area.first_start();
    const std::uint32_t area_end = start + firmware_area.first_length();
    const std::uint32_t end = std::min(flash.used_end(start) + firmware_tail, area_end);
    return T_segment(start, end - start);
}

bool window_has_data(const T_flash& flash, const T_segment& window) {
    const std::uint64_t end = std::min<std::uint64_t>(
        std::uint64_t{window.first_start()} + window.first_length(), T_flash::image_size);
    if (window.first_start() >= end)
        return false;
    const std::uint8_t* first = flash.at(window.first_start());
    const std::uint8_t* last = first + (end - window.first_start());
    return std::any_of(first, last, [](std::uint8_t byte) { return byte != T_flash::erased; });
}

namespace {

// The whole image, to put back when what replaced it must not stay.
class Image_copy {
public:
    explicit Image_copy(const T_flash& flash) : bytes_(flash.at(0), flash.at(0) + T_flash::image_size) {}
    void put_back(T_flash& flash) const { flash.put(0, bytes_.data(), T_flash::image_size); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace

File_load load_cleared(T_flash& flash, const std::filesystem::path& file_name, const T_segment& window) {
    const Image_copy before(flash);
    flash.clear();
    File_load load = flash.load_file(file_name, window);
    if (!load)
        before.put_back(flash);
    return load;
}

Window_load_result load_window(T_flash& flash, const std::filesystem::path& file_name,
                               const T_segment& window) {
    const Image_copy before(flash);
    flash.clear();
    File_load load = flash.load_file(file_name, window);
    if (load && window_has_data(flash, window))
        return {Window_load::loaded, load};
    before.put_back(flash);
    return {load ? Window_load::no_data : Window_load::unreadable, load};
}

} // namespace ovex
