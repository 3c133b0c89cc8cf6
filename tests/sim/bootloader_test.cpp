/*
 * Tests the simulated bootloader in two ways: block reads and writes go through whole frames to
 * the engine, while loading and saving its memory is called directly. Each answer frame is taken
 * apart into its fields, so the tests compare values and not offsets. Erased memory reads as 0xFF,
 * and that is how the tests see that nothing was stored.
 */
#include "tests/sim/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <numeric>

namespace ovex::sim::test {
namespace {

using ovex::test::read_file;
using ovex::test::Temp_dir;
using ovex::test::write_file;

struct Block_answer {
    std::uint8_t command = 0;
    std::uint32_t len = 0;
    std::uint32_t address = 0;
    std::uint32_t status = 0;
    Bytes data;
};

// The one frame the engine answered with, taken apart.
Block_answer answer_of(const Bytes& out) {
    const auto frames = split_frames(out);
    EXPECT_EQ(frames.size(), 1u);
    // A frame has 21 bytes before its data and 2 after it, and the data begins with three 32-bit
    // numbers, so 23 + 12 = 35 bytes is the least that can be read. Anything else gives an answer
    // with command 0, which none of the tests expects.
    if (frames.size() != 1 || frames[0].size() < 23 + 12)
        return {};
    const Bytes& frame = frames[0];
    const std::span<const std::uint8_t> data(frame.data() + 21, frame.size() - 23);
    return {frame[4], le32(data, 0), le32(data, 4), le32(data, 8), Bytes(data.begin() + 12, data.end())};
}

// The values wrap after 255: 256 bytes from 3 run 3 to 255, then 0, 1, 2. Each value comes once,
// so a block stored or read at a shifted place can't match.
Bytes counting(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class Sim_bootloader_test : public Sim_test {
protected:
    // Command 7 writes and is answered by 8; command 5 reads and is answered by 6.
    Block_answer write(std::uint32_t len, std::uint32_t address, const Bytes& data) {
        return answer_of(ask(7, block_record(len, address, data)));
    }
    Block_answer read(std::uint32_t len, std::uint32_t address) {
        return answer_of(ask(5, block_record(len, address)));
    }
};

TEST_F(Sim_bootloader_test, a_written_block_reads_back) {
    const Bytes block = counting(256, 3);
    const Block_answer written = write(256, 0xA000, block);
    EXPECT_EQ(written.command, 8);
    EXPECT_EQ(written.len, 256u);
    EXPECT_EQ(written.address, 0xA000u);
    EXPECT_EQ(written.status, 1u);
    EXPECT_TRUE(written.data.empty());

    const Block_answer back = read(256, 0xA000);
    EXPECT_EQ(back.command, 6);
    EXPECT_EQ(back.status, 1u);
    EXPECT_EQ(back.data, block);
    // Neighbours stay erased.
    EXPECT_EQ(read(1, 0x9FFF).data, Bytes{0xFF});
    EXPECT_EQ(read(1, 0xA100).data, Bytes{0xFF});
    // A part of the block, from its middle.
    EXPECT_EQ(read(3, 0xA010).data, (Bytes{19, 20, 21}));
}

struct Refused_case {
    const char* name;
    std::uint32_t len;
    std::uint32_t address;
    std::size_t data_bytes;
};

class Sim_bootloader_refuses : public Sim_bootloader_test,
                               public ::testing::WithParamInterface<Refused_case> {};

// Out of range or short of data: answered with status 0 and its own len and address, nothing written,
// and a read answer carries no data.
TEST_P(Sim_bootloader_refuses, out_of_range_blocks) {
    const Refused_case& c = GetParam();
    // A copy, because memory() gives access to the live bytes and comparing those with themselves
    // would prove nothing. The write below sends zeros, which would stand out against the erased
    // 0xFF.
    const Bytes before(engine.bootloader().memory().begin(), engine.bootloader().memory().end());
    const Block_answer written = write(c.len, c.address, Bytes(c.data_bytes, 0x00));
    EXPECT_EQ(written.command, 8);
    EXPECT_EQ(written.status, 0u);
    EXPECT_EQ(written.len, c.len);
    EXPECT_EQ(written.address, c.address);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), engine.bootloader().memory().begin()));

    // A read request carries no data, so the case that is only short of data is a valid range to
    // read and is left out here.
    if (c.data_bytes >= c.len) {
        const Block_answer got = read(c.len, c.address);
        EXPECT_EQ(got.command, 6);
        EXPECT_EQ(got.status, 0u);
        EXPECT_TRUE(got.data.empty());
    }
}

// The memory ends at 0xFFFFF, so two bytes from there reach one byte too far. 0xFFFFFFF8 + 16
// wraps to 8 in 32 bits, which would pass a check that only compares the sum with the size.
INSTANTIATE_TEST_SUITE_P(Cases, Sim_bootloader_refuses,
                         ::testing::Values(Refused_case{"len_0", 0, 0x1000, 0},
                                           Refused_case{"len_257", 257, 0x1000, 257},
                                           Refused_case{"past_the_end", 2, 0xFFFFF, 2},
                                           Refused_case{"address_wraps", 16, 0xFFFFFFF8, 16},
                                           Refused_case{"beyond_memory", 1, 0x100000, 1},
                                           Refused_case{"data_missing", 16, 0x1000, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sim_bootloader_test, bad_write_status_switch_answers_2_and_stores_nothing) {
    engine.faults().bad_write_status = true;
    const Block_answer failed = write(4, 0x5000, Bytes{1, 2, 3, 4});
    // Status 2 is a failed write, apart from the 0 of a refused range; the read after it proves
    // that nothing was stored.
    EXPECT_EQ(failed.status, 2u);
    EXPECT_EQ(failed.address, 0x5000u);
    EXPECT_EQ(read(4, 0x5000).data, Bytes(4, 0xFF));

    engine.faults().bad_write_status = false;
    EXPECT_EQ(write(4, 0x5000, Bytes{1, 2, 3, 4}).status, 1u);
    EXPECT_EQ(read(4, 0x5000).data, (Bytes{1, 2, 3, 4}));
}

TEST(Sim_bootloader_file, saves_and_loads_the_whole_memory) {
    Temp_dir dir;
    const std::string path = (dir / "memory.bin").string();
    Sim_bootloader first;
    std::fill_n(first.memory().begin() + 0xA000, 300, 0x5A);
    // Marks the very last byte, so a file cut short at the end would not compare equal after
    // loading.
    first.memory().back() = 0x01;
    ASSERT_EQ(first.save(path), Memory_file_result::ok);
    EXPECT_EQ(read_file(path).size(), boot_memory_size);

    Sim_bootloader second;
    ASSERT_EQ(second.load(path), Memory_file_result::ok);
    EXPECT_TRUE(std::equal(first.memory().begin(), first.memory().end(), second.memory().begin()));
}

TEST(Sim_bootloader_file, a_short_file_fills_the_start_and_the_rest_stays_erased) {
    Temp_dir dir;
    write_file(dir / "short.bin", "ABC");
    Sim_bootloader memory;
    memory.memory()[5] = 0x00; // loading replaces what was there
    ASSERT_EQ(memory.load((dir / "short.bin").string()), Memory_file_result::ok);
    EXPECT_EQ(memory.memory()[0], 'A');
    EXPECT_EQ(memory.memory()[2], 'C');
    EXPECT_TRUE(
        std::all_of(memory.memory().begin() + 3, memory.memory().end(), [](auto b) { return b == 0xFF; }));
}

TEST(Sim_bootloader_file, refuses_files_it_cannot_take) {
    Temp_dir dir;
    // One byte more than the memory holds, the smallest size that must be refused.
    write_file(dir / "big.bin", std::string(boot_memory_size + 1, 'x'));
    Sim_bootloader memory;
    EXPECT_EQ(memory.load((dir / "big.bin").string()), Memory_file_result::too_large);
    EXPECT_EQ(memory.memory()[0], 0xFF) << "a refused file changes nothing";
    EXPECT_EQ(memory.load((dir / "missing.bin").string()), Memory_file_result::cannot_read);
    EXPECT_EQ(memory.save((dir / "no_such_folder" / "m.bin").string()), Memory_file_result::cannot_write);
}

} // namespace
} // namespace ovex::sim::test
