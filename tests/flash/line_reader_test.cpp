#include "flash/Line_reader.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace ovex {
namespace {

struct Closer {
    // Lets unique_ptr close the stream on return; a file from tmpfile() is deleted when it is
    // closed.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The lines read from content with blocks of block_size bytes, and how the reading ended.
std::pair<std::vector<std::string>, Line_reader::Result> read_all(const std::string& content,
                                                                  std::size_t block_size) {
    const std::unique_ptr<std::FILE, Closer> file(std::tmpfile());
    EXPECT_TRUE(file);
    std::fwrite(content.data(), 1, content.size(), file.get());
    // The stream stands at its end after writing and would otherwise deliver nothing.
    std::rewind(file.get());
    Line_reader reader(file.get(), block_size);
    std::vector<std::string> lines;
    std::string_view line;
    Line_reader::Result result;
    // Each line is copied into a string of its own, so the list does not depend on how long the
    // view stays valid.
    while ((result = reader.next(line)) == Line_reader::Result::line)
        lines.emplace_back(line);
    return {lines, result};
}

// Block sizes that put the block edges inside lines, on line feeds and between CR and LF.
const std::size_t block_sizes[] = {1, 2, 3, 5, 16, 4096, 64 * 1024};

TEST(LineReader, SplitsLinesWhateverTheBlockEdges) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    const std::string longest(Line_reader::max_line, 'A');
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\r\nthree", {"one", "two", "three"}},
        {"\n\r\n\nx", {"", "", "", "x"}},
        // CR alone ends a line too, and CR LF split by a block edge ends one line, not two.
        {"a\rb\r\n", {"a", "b"}},
        {"one\rtwo\rthree", {"one", "two", "three"}},
        {"a\r\rb\r\n\rc", {"a", "", "b", "", "c"}},
        {"tail\r", {"tail"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
        {longest + "\r\n" + longest, {longest, longest}},
        {longest + "\r" + longest + "\r", {longest, longest}},
    };
    for (const auto& c : cases) {
        for (const std::size_t size : block_sizes) {
            const auto [lines, result] = read_all(c.content, size);
            EXPECT_EQ(result, Line_reader::Result::end) << size;
            EXPECT_EQ(lines, c.lines) << "block size " << size;
        }
    }
}

TEST(LineReader, RefusesLinesLongerThanTheLineBuffer) {
    const std::string too_long(Line_reader::max_line + 1, 'A');
    // The last text fills three blocks of 64 KiB without a line feed, so the limit has to act
    // before a line end is found.
    const std::string contents[] = {too_long, too_long + "\n", "ok\n" + too_long + "\r\nafter\n",
                                    std::string(3 * 64 * 1024, 'B')};
    for (const auto& content : contents) {
        for (const std::size_t size : block_sizes) {
            const auto [lines, result] = read_all(content, size);
            EXPECT_EQ(result, Line_reader::Result::too_long) << size;
            // Only "ok" comes before a long line, and "after" must not be delivered once the
            // reader has refused.
            EXPECT_LE(lines.size(), 1u);
        }
    }
}

} // namespace
} // namespace ovex
