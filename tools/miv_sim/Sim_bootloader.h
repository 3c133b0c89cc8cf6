#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovex::sim {

inline constexpr std::size_t boot_memory_size = 0x100000; // 1 MiB, like the terminal's image
inline constexpr std::size_t boot_block_max = 256;
inline constexpr std::size_t boot_record_header = 12; // len, address, status, little-endian

// Status word of a bootloader answer.
inline constexpr std::uint32_t boot_status_done = 1;
inline constexpr std::uint32_t boot_status_refused = 0; // length or address out of range, or data missing
inline constexpr std::uint32_t boot_status_failed = 2;  // the "bad write status" switch

enum class Memory_file_result { ok, cannot_read, too_large, cannot_write };

// The controller's bootloader: 1 MiB of memory, erased (0xFF) at start, read and written in blocks of 1-256
// bytes. A request is answered with its own len and address so the terminal can match the answer.
class Sim_bootloader {
public:
    Sim_bootloader();

    // The answer data of a read request (command 5), or nothing when the request is shorter than its
    // 12-byte record.
    std::optional<std::vector<std::uint8_t>> read(std::span<const std::uint8_t> request) const;
    // The answer data of a write request (command 7). With fail set the block is not written and the
    // answer carries boot_status_failed.
    std::optional<std::vector<std::uint8_t>> write(std::span<const std::uint8_t> request, bool fail);

    std::span<const std::uint8_t> memory() const { return memory_; }
    std::span<std::uint8_t> memory() { return memory_; }

    // A memory file is the raw 1 MiB; a shorter file fills the start and leaves the rest erased.
    Memory_file_result load(const std::string& path);
    Memory_file_result save(const std::string& path) const;

private:
    std::vector<std::uint8_t> memory_;
};

} // namespace ovex::sim
