// Any settings file through the store: one the store reads as text (plain, or UTF-16 or UTF-8 with its mark)
// must load, and what the store writes back must read back with the same values for every key the program
// uses; one it cannot read must be left byte for byte as it was.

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

std::string read_whole(const std::string& path) {
    std::string content;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail("cannot read the settings file");
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        content += static_cast<char>(c);
    std::fclose(file);
    return content;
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
    bool loaded = false;
    {
        ovex::Tini_file store(path);
        loaded = store.loaded();
        if (!loaded) {
            if (!store.read_failure())
                fail("a settings file was not loaded, and the store does not say why");
            if (store.UpdateFile())
                fail("a settings file that was not read was written");
        } else {
            before = values_of(store);
            // The level goes back as the number it was read as, even when the file wrote it otherwise.
            before.text[0] = std::to_string(store.level());
            before.number[0] = store.level();
            if (!store.UpdateFile())
                fail("the store could not write its file back");
        }
    }
    if (!loaded) {
        if (read_whole(path) != std::string(reinterpret_cast<const char*>(input), size))
            fail("a settings file that was not read was changed");
        return 0;
    }
    ovex::Tini_file again(path);
    if (!again.loaded() || values_of(again) != before)
        fail("the file written back does not read back the same");
    return 0;
}
