#pragma once

#include "flash/T_flash.h"
#include "flash/T_segment.h"

#include <cstdint>
#include <filesystem>

namespace ovex {

// Where the controller keeps its configuration in the memory image: what the configuration buttons read and
// write, load and save.
inline const T_segment configuration_window{0x5000, 0x4000};
// Where a firmware file is loaded: 0xA000-0x3FFFF.
inline const T_segment firmware_area{0xA000, 0x36000};

// What a firmware write or verify covers: from 0xA000 to the end of the last used page plus 0x200, so that
// the controller's erased tail is written too, and never past the firmware area.
T_segment firmware_window(const T_flash& flash);

// Some byte of the window's first slot is not erased.
bool window_has_data(const T_flash& flash, const T_segment& window);

enum class Window_load {
    loaded,
    // The file could not be read whole; the image has told the user, and is as it was before.
    unreadable,
    // The file holds nothing for the window; the image is as it was before.
    no_data,
};

struct Window_load_result {
    Window_load result;
    // Why an unreadable file failed.
    File_load load;
};

// Clears the image and loads the file's records that lie inside the window. A load that fails leaves the
// image as it was before: half a file, written to the controller, would be taken for the whole.
File_load load_cleared(T_flash& flash, const std::filesystem::path& file_name, const T_segment& window);

// As load_cleared; a file without data for the window would turn a write into erasing the controller's
// area, so it changes nothing either.
Window_load_result load_window(T_flash& flash, const std::filesystem::path& file_name,
                               const T_segment& window);

} // namespace ovex
