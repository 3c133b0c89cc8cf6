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

Window_load load_window(T_flash& flash, const std::filesystem::path& file_name, const T_segment& window) {
    const std::vector<std::uint8_t> before(flash.at(0), flash.at(0) + T_flash::image_size);
    flash.clear();
    if (!flash.load_file(file_name, window))
        return Window_load::unreadable;
    if (window_has_data(flash, window))
        return Window_load::loaded;
    flash.put(0, before.data(), T_flash::image_size);
    return Window_load::no_data;
}

} // namespace ovex
