// Loads one firmware file into the image as a firmware write does before anything goes on the wire (the
// image erased, the file's records inside 0xA000-0x3FFFF kept, the end of the used image found) and ends:
// flash_bench runs it as a process beside srec_cat's.
//   image_load FILE   (exit 0: loaded; 1: the file could not be read)
#include "flash/T_flash.h"
#include "log/Message_box.h"

#include <cstdio>
#include <string>

namespace {

class Printing_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string& text) override {
        std::fprintf(stderr, "image_load: %s\n", text.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_load FILE\n");
        return 2;
    }
    Printing_box box;
    ovex::T_flash flash(box);
    constexpr std::uint32_t firmware_start = 0xA000;
    if (!flash.load_file(argv[1], ovex::T_segment(firmware_start, 0x40000 - firmware_start)))
        return 1;
    return flash.used_end(firmware_start) > firmware_start ? 0 : 1;
}
