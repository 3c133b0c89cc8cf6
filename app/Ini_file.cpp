#include "app/Ini_file.h"

#include "app/Ini_number.h"
#include "app/Settings_text.h"
#include "signals/File_names.h"
#include "signals/Safe_file.h"

// Debian ships the store's template bodies behind this switch; one translation unit instantiates them.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <cstdio>

#include <filesystem>
#include <system_error>
#include <utility>

namespace ovex {

struct Tini_file::Ini {
    // Plain bytes (no UTF-8 handling), one value per key, written as "key=value".
    Ini() : data(false, false, false) { data.SetSpaces(false); }

    CSimpleIniA data; // names match in any letter case
};

namespace {

enum class File_read { missing, read, failed };

File_read read_whole_file(const std::filesystem::path& path, std::string& content) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return File_read::missing;
    if (error || status.type() != std::filesystem::file_type::regular)
        return File_read::failed;

    std::FILE* file = open_file(path, "rb");
    if (file == nullptr)
        return File_read::failed;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? File_read::failed : File_read::read;
}

// Loading takes a UTF-8 signature or a UTF-16 byte-order mark at the very start of the file for what it is. A
// text that starts with those bytes as part of its first name gets a line end before it, so the file reads
// back as the plain text it was written as.
void keep_leading_signature(std::string& content) {
    if (!content.starts_with("\xEF\xBB\xBF") && !content.starts_with("\xFF\xFE") &&
        !content.starts_with("\xFE\xFF"))
        return;
    std::string text = SI_NEWLINE_A;
    text += content;
    content.swap(text);
}

Settings_read_problem read_problem_of(Settings_text_problem problem) {
    switch (problem) {
    case Settings_text_problem::not_text:
        return Settings_read_problem::not_text;
    case Settings_text_problem::damaged_encoding:
        return Settings_read_problem::damaged_encoding;
    case Settings_text_problem::foreign_characters:
        return Settings_read_problem::foreign_characters;
    case Settings_text_problem::none:
        break;
    }
    return Settings_read_problem::cannot_open;
}

void report(const char* what, const std::filesystem::path& path) {
    std::fprintf(stderr, "OVEX terminal: %s %s\n", what, utf8_text(path).c_str());
}

} // namespace

Tini_file::Tini_file()
    : Tini_file(find_settings(system_settings_environment(), Settings_access::read_write),
                Settings_access::read_write) {}

Tini_file::Tini_file(std::filesystem::path file)
    : Tini_file(settings_at(file), Settings_access::read_write) {}

Tini_file::Tini_file(Settings_place place, Settings_access access)
    : path_(std::move(place.file)), fallback_(std::move(place.fallback)),
      log_folders_(std::move(place.log_folders)), beside_program_(place.beside_program),
      read_only_(access == Settings_access::read_only) {
    Settings_read_problem problem = Settings_read_problem::cannot_open;
    try {
        auto ini = std::make_unique<Ini>();
        std::string defaults;
        // Defaults that cannot be read give none; the file itself is what must not be lost.
        if (!path_.empty() && !place.defaults.empty() &&
            read_whole_file(place.defaults, defaults) == File_read::read) {
            const Settings_text text = settings_text(defaults);
            if (text.problem == Settings_text_problem::none)
                ini->data.LoadData(text.bytes);
        }
        std::string content;
        const File_read read = path_.empty() ? File_read::failed : read_whole_file(path_, content);
        const Settings_text text = read == File_read::failed ? Settings_text{} : settings_text(content);
        if (read != File_read::failed)
            problem = read_problem_of(text.problem);
        if (read != File_read::failed && text.problem == Settings_text_problem::none &&
            ini->data.LoadData(text.bytes) >= 0)
            ini_ = std::move(ini);
    } catch (...) {
        ini_.reset();
    }
    if (!ini_ && !path_.empty())
        read_failure_ = Settings_read_failure{path_, problem};
    if (!ini_ && !read_only_)
        report("cannot read the settings file, defaults used and nothing saved:", path_);
    level_ = ReadInteger("main_win", "level", 5);
}

Tini_file::~Tini_file() {
    write_now();
}

bool Tini_file::write_now() {
    try {
        WriteInteger("main_win", "level", level_);
    } catch (...) {
        // Out of memory: the file is still written, with the level it held.
    }
    return UpdateFile();
}

std::string Tini_file::ReadString(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
    if (!ini_)
        return fallback;
    const char* value = ini_->data.GetValue(section.c_str(), key.c_str(), nullptr);
    return value != nullptr ? std::string(value) : fallback;
}

void Tini_file::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!ini_)
        return;
    try {
        ini_->data.SetValue(section.c_str(), key.c_str(), value.c_str());
    } catch (...) {
        // Out of memory: this one change is lost, the store stays as it was.
    }
}

std::int32_t Tini_file::ReadInteger(const std::string& section, const std::string& key,
                                    std::int32_t fallback) const {
    if (!ini_)
        return fallback;
    const char* value = ini_->data.GetValue(section.c_str(), key.c_str(), nullptr);
    return value != nullptr ? ini_integer(value, fallback) : fallback;
}

void Tini_file::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool Tini_file::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void Tini_file::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool Tini_file::UpdateFile() {
    if (!ini_ || read_only_)
        return false;
    std::string content;
    bool built = false;
    try {
        built = ini_->data.Save(content) >= 0;
        if (built)
            keep_leading_signature(content);
    } catch (...) {
        // Out of memory while building the text: reported below like any failed write.
        built = false;
    }
    // The user's own folder is made at start; one removed during the run is made again.
    if (built && !beside_program_) {
        std::error_code ignored;
        std::filesystem::create_directories(path_.parent_path(), ignored);
    }
    std::error_code reason;
    if (built && write_file_atomically(path_, content, reason))
        return true;
    report("cannot write the settings file", path_);
    Settings_write_failure failure{path_, {}, reason};
    std::error_code fallback_reason;
    if (built && write_to_fallback(content, fallback_reason))
        failure.saved_to = path_;
    if (write_failure_report_)
        write_failure_report_(failure);
    return !failure.saved_to.empty();
}

// The user's own file takes over: the next start finds the file beside the program unwritable and reads
// this one.
bool Tini_file::write_to_fallback(const std::string& content, std::error_code& reason) {
    if (fallback_.empty())
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(fallback_.parent_path(), ignored);
    if (!write_file_atomically(fallback_, content, reason)) {
        report("cannot write the settings file", fallback_);
        return false;
    }
    report("settings saved in", fallback_);
    path_ = std::move(fallback_);
    fallback_.clear();
    beside_program_ = false;
    return true;
}

} // namespace ovex
