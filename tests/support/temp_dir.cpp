/*
 * Gives each Temp_dir its own randomly named folder, deleted with the object, and moves whole
 * files as raw bytes so that fixtures compare exactly.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace ovex::test {

Temp_dir::Temp_dir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("ovex-test-" + std::to_string(random()));
        // False means the folder already exists; another run may own it, so a new number is drawn.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

Temp_dir::~Temp_dir() {
    std::error_code ignored;
    // A test may have taken away write permission, which would block the removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Buffered output fails only when flushed; the destructor would swallow the error.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace ovex::test
