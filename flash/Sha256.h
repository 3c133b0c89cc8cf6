#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ovex {

using Sha256_digest = std::array<std::uint8_t, 32>;

// SHA-256 of bytes fed in pieces; what a visit record names a configuration window or a firmware file by.
class Sha256 {
public:
    Sha256();
    void add(const std::uint8_t* bytes, std::size_t count);
    // The digest of everything added; the object is spent afterwards.
    Sha256_digest finish();

private:
    void block(const std::uint8_t* bytes);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pending_count_ = 0;
    std::uint64_t total_ = 0;
};

Sha256_digest sha256(const std::uint8_t* bytes, std::size_t count);
// 64 lower-case hex digits, as sha256sum prints them.
std::string sha256_text(const Sha256_digest& digest);

// A file's size and digest, read whole; nothing when it cannot be read.
struct File_digest {
    std::uint64_t size = 0;
    Sha256_digest digest{};
};
std::optional<File_digest> file_sha256(const std::filesystem::path& file);

} // namespace ovex
