/*
 * Serves block reads and writes against one in-memory image and moves that image to and from a
 * file. Both request paths decode the 12-byte record, check its range, and build an answer that
 * starts with the request's own len and address, then a status word. A request too short for a
 * record gets no answer at all, while one out of range is refused and leaves the memory as it was.
 * The image keeps the size given at construction, which the range check relies on.
 */
#include "tools/miv_sim/Sim_bootloader.h"

#include "signals/Safe_file.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace ovex::sim {

namespace {

struct Block_record {
    std::uint32_t len;
    std::uint32_t address;
};

std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::optional<Block_record> record_of(std::span<const std::uint8_t> request) {
    if (request.size() < boot_record_header)
        return std::nullopt;
    // Bytes 8-11, the status word, must be present in a request, but their value is not looked at.
    return Block_record{le32(request.data()), le32(request.data() + 4)};
}

// Also guards against address + len wrapping around 32 bits.
bool in_memory(const Block_record& record) {
    // The address is tested first so that the subtraction cannot wrap. At address 0xFFF00 a len of
    // 256 just fits; at 0xFFF01 only 255 bytes remain and the same len is refused.
    return record.len >= 1 && record.len <= boot_block_max && record.address <= boot_memory_size &&
           record.len <= boot_memory_size - record.address;
}

std::vector<std::uint8_t> answer(const Block_record& record, std::uint32_t status) {
    std::vector<std::uint8_t> out;
    out.reserve(boot_record_header + boot_block_max);
    put_le32(out, record.len);
    put_le32(out, record.address);
    put_le32(out, status);
    return out;
}

} // namespace

Sim_bootloader::Sim_bootloader() : memory_(boot_memory_size, 0xFF) {}

std::optional<std::vector<std::uint8_t>> Sim_bootloader::read(std::span<const std::uint8_t> request) const {
    const auto record = record_of(request);
    if (!record)
        return std::nullopt;
    if (!in_memory(*record))
        return answer(*record, boot_status_refused);
    std::vector<std::uint8_t> out = answer(*record, boot_status_done);
    const auto first = memory_.begin() + record->address;
    out.insert(out.end(), first, first + record->len);
    return out;
}

std::optional<std::vector<std::uint8_t>> Sim_bootloader::write(std::span<const std::uint8_t> request,
                                                               bool fail) {
    const auto record = record_of(request);
    if (!record)
        return std::nullopt;
    // record_of has ensured at least 12 bytes, so the subtraction cannot wrap. Data beyond len is
    // ignored.
    if (!in_memory(*record) || request.size() - boot_record_header < record->len)
        return answer(*record, boot_status_refused);
    // Tested after the range, so a bad request is still answered with 0 and not 2.
    if (fail)
        return answer(*record, boot_status_failed);
    const auto data = request.subspan(boot_record_header, record->len);
    std::copy(data.begin(), data.end(), memory_.begin() + record->address);
    return answer(*record, boot_status_done);
}

Memory_file_result Sim_bootloader::load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Memory_file_result::cannot_read;
    // One byte more than the memory: a file that fills it is too large.
    std::vector<std::uint8_t> content(boot_memory_size + 1);
    file.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // A short file ends the read with eof and fail set but not bad, so it is accepted.
    if (file.bad())
        return Memory_file_result::cannot_read;
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > boot_memory_size)
        return Memory_file_result::too_large;
    // Nothing is erased until the read has succeeded, so a failed load keeps the old image.
    std::fill(memory_.begin(), memory_.end(), 0xFF);
    std::copy_n(content.begin(), got, memory_.begin());
    return Memory_file_result::ok;
}

Memory_file_result Sim_bootloader::save(const std::string& path) const {
    const std::string_view content(reinterpret_cast<const char*>(memory_.data()), memory_.size());
    return write_file_atomically(path, content) ? Memory_file_result::ok : Memory_file_result::cannot_write;
}

} // namespace ovex::sim
