// Any settings file through the store: loading it must not fail, and what the store writes back must read
// back with the same values for every key the program uses.

#include "app/Ini_file.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
}

struct Key {
    const char* section;
    const char* key;
};

constexpr std::array<Key, 12> program_keys{{{"main_win", "level"},
                                            {"com", "com"},
                                            {"com", "open"},
                                            {"main", "nemecky"},
                                            {"log_win", "Top"},
                                            {"log_win", "Left"},
                                            {"log_win", "Width"},
                                            {"log_win", "Height"},
                                            {"log_win", "InitMax"},
                                            {"log_win", "psat_txt"},
                                            {"log_win", "psat_hex"},
                                            {"log_win", "jen_prijem"}}};

struct Values {
    std::array<std::string, program_keys.size()> text;
    std::array<std::int32_t, program_keys.size()> number{};
    bool operator==(const Values&) const = default;
};

Values values_of(const ovex::Tini_file& store) {
    Values values;
    for (std::size_t i = 0; i < program_keys.size(); ++i) {
        values.text[i] = store.ReadString(program_keys[i].section, program_keys[i].key, "\x01-absent");
        values.number[i] = store.ReadInteger(program_keys[i].section, program_keys[i].key, -12345);
    }
    return values;
}

// A file of our own in a folder of our own on a memory file system, so the store's write-back is cheap.
std::string settings_path() {
    char folder[] = "/dev/shm/settings_fuzz.XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        fail("no folder for the settings file");
    return std::string(folder) + "/OVEX.INI";
}

void write_whole(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0)
        fail("cannot write the settings file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static const std::string path = settings_path();
    write_whole(path, input, size);
    Values before;
    {
        ovex::Tini_file store(path);
        if (!store.loaded())
            fail("a readable settings file was not loaded");
        before = values_of(store);
        // The level goes back as the number it was read as, even when the file wrote it otherwise.
        before.text[0] = std::to_string(store.level());
        before.number[0] = store.level();
        if (!store.UpdateFile())
            fail("the store could not write its file back");
    }
    ovex::Tini_file again(path);
    if (!again.loaded() || values_of(again) != before)
        fail("the file written back does not read back the same");
    return 0;
}
