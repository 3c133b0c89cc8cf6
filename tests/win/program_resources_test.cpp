// What Explorer, the installer and the system read from the programs' files: the icon, the version
// information and the application manifest.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ovex {
namespace {

struct Program {
    const char* path;
    std::wstring description_start;
};

// The terminal's path is empty in a build without the windows.
std::vector<Program> programs() {
    std::vector<Program> list{{OVEX_FLASH_PROGRAM, L"ovex-flash"}};
    if (*OVEX_TERMINAL_PROGRAM != '\0')
        list.push_back({OVEX_TERMINAL_PROGRAM, L"OVEX terminal"});
    return list;
}

// A Unix path of the cross build as Wine shows it, on drive Z:; a native build's path as it is.
std::wstring windows_path(const char* built_path) {
    // The first test keeps an empty path from being read past its terminator. "C:/a/b" becomes
    // "C:\a\b", while "/a/b" becomes "Z:\a\b".
    const bool has_drive = built_path[0] != '\0' && built_path[1] == ':';
    std::wstring path = has_drive ? L"" : L"Z:";
    for (const char* c = built_path; *c != '\0'; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

// Each char becomes one wchar_t with no decoding, which is right for ASCII text only.
std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Holds a copy of the file's whole version block, which both queries search. The constructor
// reports failure only by leaving the block empty, so check present() before asking for anything.
class Version_info {
public:
    explicit Version_info(const std::wstring& file) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0)
            return;
        data_.resize(size);
        // A failed read must not leave a zero-filled buffer behind, or present() would be true.
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data()))
            data_.clear();
    }
    bool present() const { return !data_.empty(); }

    std::wstring text(const wchar_t* name) const {
        void* value = nullptr;
        UINT length = 0;
        // Strings are looked up in this one table; a program that keeps them under another table
        // key yields empty text here.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0)
            return {};
        // The pointer leads into data_, so the text is copied out into a string of its own.
        return static_cast<const wchar_t*>(value);
    }

    // "0.1.0.0"
    std::wstring fixed_version() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return {};
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
        return std::to_wstring(HIWORD(info->dwProductVersionMS)) + L"." +
               std::to_wstring(LOWORD(info->dwProductVersionMS)) + L"." +
               std::to_wstring(HIWORD(info->dwProductVersionLS)) + L"." +
               std::to_wstring(LOWORD(info->dwProductVersionLS));
    }

private:
    std::vector<char> data_;
};

// The program's file loaded for its resources only.
class Resources {
public:
    // Mapped as data, the file runs none of its code and its imports are not resolved. A failed
    // load leaves a null module, which loaded() reports.
    explicit Resources(const std::wstring& file)
        : module_(LoadLibraryExW(file.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Resources() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    // A copy would free the same module twice.
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    bool loaded() const { return module_ != nullptr; }

    std::string bytes(const wchar_t* type, int id) const {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (found == nullptr)
            return {};
        HGLOBAL data = LoadResource(module_, found);
        // The locked pointer leads into the mapped module and needs no unlock. The bytes are
        // copied, so the result outlives this object; a missing resource comes back as an empty
        // string.
        const auto* start = static_cast<const char*>(LockResource(data));
        return start == nullptr ? std::string() : std::string(start, SizeofResource(module_, found));
    }

private:
    HMODULE module_;
};

// The sides of the images in an icon group (resource type 14; 256 is stored as 0).
std::set<int> icon_sides(const std::string& group) {
    std::set<int> sides;
    if (group.size() < 6)
        return sides;
    // The count is little-endian: bytes 2 and 1 give 2 + 256 = 258. The casts keep bytes above 127
    // from turning negative.
    const int count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
    constexpr std::size_t entry_size = 14;
    // The count is not relied on alone; each entry must also fit in the data. With 34 bytes and a
    // count of 3, two entries are read (6 + 2 * 14 = 34) and the third, which would end at 48, is
    // left out.
    for (int i = 0; i < count && 6 + (i + 1) * entry_size <= group.size(); ++i) {
        const int side = static_cast<unsigned char>(group[6 + i * entry_size]);
        sides.insert(side == 0 ? 256 : side);
    }
    return sides;
}

TEST(Program_resources, each_program_carries_the_version_its_description_its_icon_and_its_manifest) {
    // The string fields must equal this text exactly, while the numeric version only has to start
    // with it and a dot. The dot keeps 0.1.1 from matching 0.1.10.0.
    const std::wstring version = widened(OVEX_VERSION);
    for (const Program& program : programs()) {
        const std::wstring file = windows_path(program.path);
        // Names the program in each failure message of this pass. A failed ASSERT ends the whole
        // test, so later programs are then not checked.
        SCOPED_TRACE(program.path);
        const Version_info info(file);
        ASSERT_TRUE(info.present()) << "no version information";
        EXPECT_EQ(info.text(L"ProductName"), L"OVEX terminal");
        EXPECT_EQ(info.text(L"ProductVersion"), version);
        EXPECT_EQ(info.text(L"FileVersion"), version);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the description begins with the expected words.
        EXPECT_EQ(info.text(L"FileDescription").rfind(program.description_start, 0), 0u)
            << "description: "
            << std::string(info.text(L"FileDescription").begin(), info.text(L"FileDescription").end());
        // The numeric version that the system compares is the same one, padded to four numbers.
        EXPECT_EQ(info.fixed_version().rfind(version + L".", 0), 0u);

        const Resources resources(file);
        ASSERT_TRUE(resources.loaded());
        // A missing icon group gives empty bytes and so an empty set, and the loop then reports
        // every side as absent.
        const std::set<int> sides = icon_sides(resources.bytes(MAKEINTRESOURCEW(14), 1));
        for (const int side : {16, 24, 32, 48, 256})
            EXPECT_TRUE(sides.count(side) == 1) << "no " << side << " px icon";

        const std::string manifest = resources.bytes(MAKEINTRESOURCEW(24), 1);
        ASSERT_FALSE(manifest.empty()) << "no application manifest";
        // These are plain searches in the manifest's bytes, with no XML parsing. Spacing, the
        // namespace prefix in the closing tags and the order of attributes must therefore stay as
        // written here, even where another form would mean the same.
        EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
        EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
        EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"),
                  std::string::npos)
            << manifest;
    }
}

} // namespace
} // namespace ovex
