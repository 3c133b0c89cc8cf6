#include "flash/Image_compare.h"

#include <algorithm>
#include <cstdio>

namespace ovex {

namespace {

constexpr std::uint32_t row_bytes = 16;
constexpr std::string_view address_heading = "address";
constexpr std::size_t address_width = 10;
// Two digits and a blank per byte, and two blanks more between the sides.
constexpr std::size_t side_width = row_bytes * 3 + 2;

std::string hex_pair(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", unsigned{byte});
    return text;
}

std::string address_text(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string trimmed_end(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// One side of a row: its bytes, or blanks where the image has none.
std::string side(std::span<const std::uint8_t> image, std::uint32_t base, std::uint32_t row) {
    std::string text;
    for (std::uint32_t address = row; address < row + row_bytes; ++address) {
        const bool inside = address >= base && address - base < image.size();
        text += inside ? hex_pair(image[address - base]) + " " : "   ";
    }
    return text + "  ";
}

std::string marks(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::uint32_t base,
                  std::uint32_t row) {
    std::string text;
    for (std::uint32_t address = row; address < row + row_bytes; ++address) {
        const bool inside = address >= base && address - base < a.size();
        text += inside && a[address - base] != b[address - base] ? "^^ " : "   ";
    }
    return text + "  ";
}

std::string count_text(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string range_rows(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::uint32_t base,
                       const Differing_range& range) {
    std::string text;
    for (std::uint32_t row = range.start & ~(row_bytes - 1); row < range.end; row += row_bytes) {
        text +=
            trimmed_end(padded(address_text(row), address_width) + side(a, base, row) + side(b, base, row)) +
            "\n";
        const std::string marked = std::string(address_width, ' ') + marks(a, b, base, row);
        text += trimmed_end(marked + marked.substr(address_width)) + "\n";
    }
    return text;
}

} // namespace

std::vector<Differing_range> differing_ranges(std::span<const std::uint8_t> a,
                                              std::span<const std::uint8_t> b, std::uint32_t base) {
    std::vector<Differing_range> ranges;
    const std::size_t size = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] == b[i])
            continue;
        const auto address = static_cast<std::uint32_t>(base + i);
        if (!ranges.empty() && address - ranges.back().end < join_gap) {
            ranges.back().end = address + 1;
            ++ranges.back().differing;
        } else {
            ranges.push_back({address, address + 1, 1});
        }
    }
    return ranges;
}

std::uint32_t differing_bytes(const std::vector<Differing_range>& ranges) {
    std::uint32_t count = 0;
    for (const Differing_range& range : ranges)
        count += range.differing;
    return count;
}

std::string range_text(const Differing_range& range) {
    return address_text(range.start) + "-" + address_text(range.end - 1);
}

std::string range_bytes(std::span<const std::uint8_t> image, std::uint32_t base, const Differing_range& range,
                        std::size_t limit) {
    std::string text;
    std::size_t shown = 0;
    for (std::uint32_t address = range.start; address < range.end; ++address) {
        if (shown == limit)
            return text + " ...";
        if (address < base || address - base >= image.size())
            break;
        text += (text.empty() ? "" : " ") + hex_pair(image[address - base]);
        ++shown;
    }
    return text;
}

std::string comparison_text(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::uint32_t base, std::string_view a_name, std::string_view b_name) {
    const std::vector<Differing_range> ranges = differing_ranges(a, b, base);
    const std::string names = std::string(a_name) + " and " + std::string(b_name);
    const auto compared = static_cast<std::uint32_t>(std::min(a.size(), b.size()));
    const std::string extent = " from " + address_text(base) + " to " + address_text(base + compared - 1);
    if (ranges.empty())
        return names + " are the same: " + count_text(compared, "byte", "bytes") + " compared" + extent +
               ".\n";
    std::string text = names + " differ: " + count_text(differing_bytes(ranges), "byte", "bytes") + " in " +
                       count_text(static_cast<std::uint32_t>(ranges.size()), "range", "ranges") + extent +
                       ".\n";
    const std::string heading = trimmed_end(padded(std::string(address_heading), address_width) +
                                            padded(std::string(a_name), side_width) + std::string(b_name));
    for (const Differing_range& range : ranges) {
        text += "\n" + range_text(range) + ": " +
                count_text(range.differing, "byte differs", "bytes differ") + "\n" + heading + "\n" +
                range_rows(a, b, base, range);
    }
    return text;
}

} // namespace ovex
