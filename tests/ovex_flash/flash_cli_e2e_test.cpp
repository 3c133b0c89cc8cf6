// ovex-flash as a depot runs it: the program against miv-sim on a pseudo-terminal, both as processes.
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "tests/flash/run_tool.h"
#include "tests/ovex_flash/flash_process.h"
#include "tests/sim/sim_process.h"
#include "tools/ovex_flash/Flash_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

namespace ovex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The same address stands as text in the srec_cat command of firmware_file, and the two have to
// agree.
constexpr std::uint32_t firmware_start = 0xA000;
constexpr std::uint32_t memory_size = 0x100000;

// The seed is fixed and the standard defines what mt19937 yields, so a failing run can be repeated
// with the same bytes.
Bytes random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator() & 0x7F); // never 0xFF, so the last byte is used
    return bytes;
}

std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Written with the erased tail the window adds: one past the last used byte with its low eight bits set
// (a whole further page when that falls on a page boundary), plus 0x200.
std::uint32_t written_end(std::size_t firmware_size) {
    // The result is exclusive. For 0x2345 bytes the firmware ends at 0xC345, which becomes 0xC3FF
    // and then 0xC5FF, so the last byte written is at 0xC5FE. For 0x1F00 bytes it ends on the
    // boundary 0xBF00, which gives 0xBFFF and then 0xC1FF.
    return ((firmware_start + static_cast<std::uint32_t>(firmware_size)) | 0xFF) + 0x200;
}

// The whole number the summary gives for key (the first one: the summary's own before its passes'), or -1.
long long json_number(const std::string& json, const std::string& key) {
    const std::string field = "\"" + key + "\":";
    const std::size_t at = json.find(field);
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + field.size());
}

// The exit code with everything the program printed, read back from the files its two streams went
// to.
struct Flash_run {
    int code;
    std::string out;
    std::string err;
};

// Runs the simulator and the program as separate processes that meet in the ports folder. A test
// starts the simulator, runs the program with flash or launch, and then calls sim_memory to end
// the simulator and see what was written.
class Flash_cli : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(ports); }

    // A simulator on COM7 in the test's ports folder; it keeps its memory in sim.bin when it ends.
    void start_sim(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--ports-dir", ports.string(), "--port",
                                      "COM7",        "--quiet",      "--text-every",
                                      "0",           "--save",       (dir / "sim.bin").string()};
        // Options of the single test go after the common ones.
        args.insert(args.end(), extra.begin(), extra.end());
        // Replaces a simulator left from before, whose object is destroyed first.
        sim.emplace(dir / "sim.log", args);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(sim->started());
        // The process being up does not mean that its port exists yet; without this wait the
        // program could start too early and find no COM7.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ports / "COM7"); }))
            << read_file(dir / "sim.log");
    }

    // Ends the simulator and gives the memory it held.
    Bytes sim_memory() {
        // Needs a simulator started by start_sim. The memory reaches sim.bin when the process
        // ends, so the exit is awaited before the file is read.
        sim->signal(SIGTERM);
        EXPECT_EQ(sim->exit_code(), 0) << read_file(dir / "sim.log");
        // Frees the slot, so that a test can start another simulator on the same port.
        sim.reset();
        return as_bytes(read_file(dir / "sim.bin"));
    }

    // A memory file for the simulator to start with: erased, with bytes at address.
    std::string memory_file(std::uint32_t address, const Bytes& bytes) {
        // The bytes have to fit between address and the end of this memory. The rest is 0xFF, the
        // erased state.
        Bytes memory(memory_size, 0xFF);
        std::copy(bytes.begin(), bytes.end(), memory.begin() + address);
        // One fixed name, so a second call overwrites the first file; call it again only when the
        // earlier simulator is done with it.
        const std::filesystem::path file = dir / "start.bin";
        write_file(file, as_text(memory));
        return file.string();
    }

    // Returns while the program is still running, for tests that act on it midway. Each launch
    // uses the same two output files, so run one at a time and read them before the next.
    std::unique_ptr<Flash_process> launch(const std::vector<std::string>& args) {
        return std::make_unique<Flash_process>(OVEX_FLASH_PROGRAM, args, dir / "out.txt", dir / "err.txt",
                                               ports);
    }

    Flash_run flash(const std::vector<std::string>& args, std::chrono::milliseconds limit = 60s) {
        auto process = launch(args);
        // The output is read after the exit, when it is complete.
        const int code = process->exit_code(limit);
        return {code, read_file(dir / "out.txt"), read_file(dir / "err.txt")};
    }

    std::string firmware_file(const Bytes& firmware, const std::vector<std::string>& format,
                              const char* name) {
        const std::string binary = (dir / "fw.bin").string();
        write_file(binary, as_text(firmware));
        const std::string file = (dir / name).string();
        // The raw image starts at address zero, so the offset moves it to where the firmware
        // belongs. The format options follow the output name, because srec_cat applies them to the
        // file before them.
        std::vector<std::string> command{"srec_cat", binary, "-binary", "-offset", "0xA000", "-o", file};
        command.insert(command.end(), format.begin(), format.end());
        EXPECT_EQ(run_tool(command), 0);
        return file;
    }

    // Declared first because ports is built from it; the simulator, declared last, is destroyed
    // before both.
    Temp_dir dir;
    std::filesystem::path ports = dir / "ports";
    std::optional<sim::test::Sim_process> sim;
};

TEST_F(Flash_cli, FilesMadeBySrecCatAreWrittenWithTheirErasedTailAndVerified) {
    struct Case {
        const char* name;
        std::vector<std::string> format;
        std::size_t size;
    };
    // The sizes end inside a page, exactly on a page boundary and one byte past one, which are the
    // cases the tail calculation tells apart. The formats differ in address width too: S19 holds
    // two address bytes and S28 three.
    const Case cases[] = {
        {"fw.hex", {"-intel"}, 0x2345},
        {"fw.s19", {"-motorola"}, 0x1F00},
        {"fw.s28", {"-motorola", "-address-length=3"}, 0x3001},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new seed for each case, so data left from the previous one could not pass for this
        // one.
        const Bytes firmware = random_bytes(c.size, seed++);
        const std::string file = firmware_file(firmware, c.format, c.name);
        start_sim();
        const Flash_run run = flash({"--port", "COM7", "--json", "write", file});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("\"result\":\"ok\""), std::string::npos) << run.out;
        const std::uint32_t end = written_end(c.size);
        char range[64];
        // The JSON names the last address written, hence end - 1: for the first case 0x0000C5FE.
        std::snprintf(range, sizeof range, "\"range\":{\"start\":\"0x0000A000\",\"end\":\"0x%08X\"}",
                      end - 1);
        EXPECT_NE(run.out.find(range), std::string::npos) << run.out;
        // Progress went to standard error, and verify ran after the write.
        EXPECT_NE(run.err.find("write 100 %"), std::string::npos) << run.err;
        // No option asked for it: a write verifies unless told not to.
        EXPECT_NE(run.err.find("verify 100 %"), std::string::npos) << run.err;

        const Bytes memory = sim_memory();
        ASSERT_EQ(memory.size(), memory_size);
        EXPECT_EQ(Bytes(memory.begin() + firmware_start, memory.begin() + firmware_start + c.size), firmware);
        // A simulator started without a memory file holds 0xFF here anyway, so it is the range
        // checked above that shows the tail was sent.
        EXPECT_EQ(Bytes(memory.begin() + firmware_start + c.size, memory.begin() + end),
                  Bytes(end - firmware_start - c.size, 0xFF));
    }
}

TEST_F(Flash_cli, AVerifyFindsTheOneByteTheControllerHoldsDifferently) {
    const Bytes firmware = random_bytes(0x1800, 7);
    const std::string file = firmware_file(firmware, {"-intel"}, "fw.hex");
    Bytes changed = firmware;
    changed[0x1234] ^= 0x10;
    start_sim({"--load", memory_file(firmware_start, changed)});

    const Flash_run run = flash({"--port", "COM7", "--json", "verify", file});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.out.find("\"result\":\"differs\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"first_difference\":\"0x0000B234\""), std::string::npos) << run.out;
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "first at 0x0000B234 (file %02X, controller %02X)", firmware[0x1234],
                  changed[0x1234]);
    EXPECT_NE(run.err.find(bytes), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("verify: the controller on COM7 differs from " + file), std::string::npos)
        << run.err;

    // The same controller with the byte as the file has it.
    sim_memory();
    start_sim({"--load", memory_file(firmware_start, firmware)});
    EXPECT_EQ(flash({"--port", "COM7", "verify", file}).code, 0);
}

TEST_F(Flash_cli, AConfigurationReadIsWhatTheControllerHoldsAndWritesBackTheSame) {
    // Fills 0x5000 to 0x8FFF, the range looked at again after writing back.
    const Bytes configuration = random_bytes(0x4000, 3);
    start_sim({"--load", memory_file(0x5000, configuration)});
    const std::string saved = (dir / "read.miv1").string();
    const Flash_run read = flash({"--port", "COM7", "read-config", saved});
    ASSERT_EQ(read.code, 0) << read.err;
    const std::string binary = (dir / "read.bin").string();
    // The negative offset brings the data down to address zero. Without it the raw file would
    // begin with 0x5000 bytes of filler and not compare equal.
    ASSERT_EQ(run_tool({"srec_cat", saved, "-motorola", "-offset", "-0x5000", "-o", binary, "-binary"}), 0);
    EXPECT_EQ(as_bytes(read_file(binary)), configuration);
    sim_memory();

    // This one starts erased, so the configuration found in it can only have come from the saved
    // file.
    start_sim();
    const Flash_run written = flash({"--port", "COM7", "write-config", saved});
    ASSERT_EQ(written.code, 0) << written.err;
    const Bytes memory = sim_memory();
    ASSERT_EQ(memory.size(), memory_size);
    EXPECT_EQ(Bytes(memory.begin() + 0x5000, memory.begin() + 0x9000), configuration);
    // The 0x100 bytes before and after must still be erased, so the write kept to its range at
    // both ends.
    EXPECT_EQ(Bytes(memory.begin() + 0x4F00, memory.begin() + 0x5000), Bytes(0x100, 0xFF));
    EXPECT_EQ(Bytes(memory.begin() + 0x9000, memory.begin() + 0x9100), Bytes(0x100, 0xFF));
}

TEST_F(Flash_cli, AControllerHangingUpMidWriteEndsInAnAbortAndNoHang) {
    const std::string file = firmware_file(random_bytes(0x20000, 9), {"-intel"}, "fw.hex");
    // Late enough that the write is under way even on a busy machine; at the line's rate, so that it is
    // still under way then (unthrottled, ovex-flash writes and verifies this in well under a second).
    start_sim({"--hang-up-after", "3", "--throttle"});
    // Five time-outs of a second after the line goes dead, with room to spare.
    const Flash_run run = flash({"--port", "COM7", "--json", "write", file}, 30s);
    ASSERT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.out.find("\"result\":\"aborted\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"stopped_at\":\"0x"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"stopped_at\":\"0x0000A000\""), std::string::npos)
        << "stopped part way: " << run.out;
    EXPECT_NE(run.err.find("write aborted at 0x"), std::string::npos) << run.err;
    // Only the blocks the controller answered count, whole 256-byte ones before the firmware's end.
    const long long blocks = json_number(run.out, "blocks");
    EXPECT_GT(blocks, 0) << run.out;
    EXPECT_EQ(blocks * 256, json_number(run.out, "bytes")) << run.out;
    // The line went away with the simulator: that is what the user must hear, not a silent controller.
    EXPECT_NE(run.err.find("%): the port COM7 was lost"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("did not answer"), std::string::npos) << run.err;
}

TEST_F(Flash_cli, AControllerThatNeverAnswersIsGivenUpOnInBoundedTime) {
    const std::string file = firmware_file(random_bytes(0x100, 4), {"-intel"}, "fw.hex");
    start_sim({"--silent"});
    const Flash_run run = flash({"--port", "COM7", "write", file}, 20s);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("COM7: the controller did not answer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("was lost"), std::string::npos) << "the port is still there: " << run.err;
}

// Frames are taken as they arrive, between the ticks; the time-outs are still counted in ticks. Text frames
// flood the line while every block's answer is refused (status 2): five time-outs of 100 ticks each, 101
// ticks a block with its sending again, however many frames came meanwhile.
TEST_F(Flash_cli, TimeOutsAreCountedInTicksWhileFramesArriveBetweenThem) {
    const std::string file = firmware_file(random_bytes(0x100, 5), {"-intel"}, "fw.hex");
    start_sim({"--text-flood", "20", "--bad-write-status"});
    const Flash_run run = flash({"--port", "COM7", "--json", "--no-verify", "write", file}, 30s);
    ASSERT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("did not answer"), std::string::npos) << run.err;
    const std::size_t pass = run.out.find("\"passes\":");
    ASSERT_NE(pass, std::string::npos) << run.out;
    const long long ticks = json_number(run.out.substr(pass), "ticks");
    EXPECT_GE(ticks, 5 * 101) << run.out;
    EXPECT_LE(ticks, 5 * 101 + 10) << run.out;
}

TEST_F(Flash_cli, FilesThatCannotBeReadOrWrittenEndWithThree) {
    write_file(dir / "garbage.hex", "this is no firmware\n");
    write_file(dir / "outside.hex", ":0400100001020304E2\n:00000001FF\n");
    // The third line's checksum is wrong.
    write_file(dir / "damaged.hex", ":04A000000102030452\n\n:04A010000102030443\n:00000001FF\n");
    // Two files joined with cat, the first without its last line end: the second's address record would be
    // lost and its data written 0x10000 too low.
    write_file(dir / "joined.hex", ":04A000000102030452\n:00000001FF:020000040001F9\n:04A000000102030452\n");
    // Made read-only to keep it: refused before the controller is read, for root too.
    write_file(dir / "kept.miv1", "kept");
    std::filesystem::permissions(dir / "kept.miv1", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir / "folder.hex");
    start_sim();
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"write", (dir / "garbage.hex").string()},
         "garbage.hex: cannot be read: line 1: not an Intel HEX or S-record line, or a damaged one"},
        {{"verify", (dir / "damaged.hex").string()}, "damaged.hex: cannot be read: line 3: not an Intel HEX"},
        {{"verify", (dir / "missing.hex").string()}, "missing.hex: cannot be read: No such file"},
        {{"write", (dir / "joined.hex").string()}, "joined.hex: cannot be read: line 2: not an Intel HEX"},
        {{"write-config", (dir / "garbage.hex").string()}, "garbage.hex: cannot be read"},
        {{"write", (dir / "outside.hex").string()}, "outside.hex: holds no data for 0x0000A000-0x0003FFFF"},
        {{"read-config", (dir / "no-folder" / "out.miv1").string()},
         "out.miv1: cannot be written: No such file or directory"},
        {{"read-config", (dir / "kept.miv1").string()}, "kept.miv1: cannot be written: Permission denied"},
        {{"read-config", (dir / "folder.hex").string()}, "folder.hex: is a folder, not a file"},
        {{"write", (dir / "folder.hex").string()}, "folder.hex: is a folder, not a file"},
        {{"write-config", (dir / "folder.hex").string()}, "folder.hex: is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args{"--port", "COM7"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Flash_run run = flash(args);
        EXPECT_EQ(run.code, 3);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    EXPECT_EQ(read_file(dir / "kept.miv1"), "kept");
    const Bytes memory = sim_memory();
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xFF), static_cast<std::ptrdiff_t>(memory_size))
        << "nothing was written";
}

TEST_F(Flash_cli, APortThatIsNotThereEndsWithFourAndNoPortAtAllIsAUsageError) {
    const std::string file = firmware_file(random_bytes(0x100, 5), {"-intel"}, "fw.hex");
    // No simulator is started in this test, so the ports folder is empty.
    const Flash_run missing = flash({"--port", "COM8", "--json", "write", file});
    EXPECT_EQ(missing.code, 4);
    EXPECT_NE(missing.err.find("COM8"), std::string::npos) << missing.err;
    EXPECT_NE(missing.out.find("\"result\":\"port-error\""), std::string::npos) << missing.out;

    // The test program has no settings file beside it naming a port.
    const Flash_run unnamed = flash({"verify", file});
    EXPECT_EQ(unnamed.code, 64);
    EXPECT_NE(unnamed.err.find("no port: give --port COMn"), std::string::npos) << unnamed.err;
}

TEST_F(Flash_cli, CtrlCCancelsTheWriteSaysWhereAndEndsByTheInterrupt) {
    const std::string file = firmware_file(random_bytes(0x20000, 6), {"-intel"}, "fw.hex");
    // At the line's rate the write takes seconds, so the signal finds it under way.
    start_sim({"--throttle"});
    auto process = launch({"--port", "COM7", "--json", "write", file});
    ASSERT_TRUE(
        eventually([&] { return read_file(dir / "err.txt").find("write  10 %") != std::string::npos; }, 30s));
    process->signal(SIGINT);
    // Ended by the interrupt itself once it has told what it did, so a calling shell sees it.
    EXPECT_EQ(process->exit_code(10s), -1) << read_file(dir / "err.txt");
    ASSERT_EQ(process->end_signal(), SIGINT) << read_file(dir / "err.txt");
    const std::string out = read_file(dir / "out.txt");
    EXPECT_NE(out.find("\"result\":\"cancelled\""), std::string::npos) << out;
    // Where it stopped and how far it got, as the transfer counts them (the window's status line says the
    // same): the bar's position with the blocks done up to there.
    const std::string err = read_file(dir / "err.txt");
    unsigned stopped = 0;
    unsigned percent = 0;
    const std::string::size_type at = err.find("write cancelled at 0x");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "write cancelled at 0x%x (%u %%)", &stopped, &percent), 2) << err;
    const std::uint32_t total = written_end(0x20000) - firmware_start;
    const std::uint32_t remaining = total - (stopped - firmware_start);
    EXPECT_EQ(percent, 100 - remaining * 100 / total) << err;
    EXPECT_EQ(read_file(dir / "err.txt").find("verify"), std::string::npos) << "no verify after a cancel";
    const Bytes memory = sim_memory();
    EXPECT_EQ(memory[firmware_start + 0x1FFFF], 0xFF) << "stopped part way";
}

// A closed terminal or ssh session (SIGHUP) and a stop asked for by the system or a supervisor (SIGTERM)
// cancel as Ctrl-C does: after the block in flight, with the summary and the words, then by the signal
// itself, which the shell reports as 129 or 143.
TEST_F(Flash_cli, SigtermAndSighupCancelTheWriteAsCtrlCDoesAndEndByTheirSignal) {
    const std::string file = firmware_file(random_bytes(0x20000, 11), {"-intel"}, "fw.hex");
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_sim({"--throttle"});
        auto process = launch({"--port", "COM7", "--json", "write", file});
        ASSERT_TRUE(eventually(
            [&] { return read_file(dir / "err.txt").find("write  10 %") != std::string::npos; }, 30s));
        process->signal(c.number);
        EXPECT_EQ(process->exit_code(10s), -1) << read_file(dir / "err.txt");
        ASSERT_EQ(process->end_signal(), c.number) << read_file(dir / "err.txt");
        const std::string out = read_file(dir / "out.txt");
        const std::string err = read_file(dir / "err.txt");
        EXPECT_NE(out.find("\"result\":\"cancelled\""), std::string::npos) << out;
        EXPECT_EQ(json_number(out, "exit_code"), 128 + c.number) << out;
        EXPECT_NE(err.find("%) by " + std::string(c.name)), std::string::npos) << err;
        EXPECT_EQ(err.find("verify"), std::string::npos) << "no verify after a cancel";
        // The block in flight was answered before the transfer stopped: every block counted is in the bytes.
        EXPECT_EQ(json_number(out, "blocks") * 256, json_number(out, "bytes")) << out;
        const Bytes memory = sim_memory();
        EXPECT_EQ(memory[firmware_start + 0x1FFFF], 0xFF) << "stopped part way";
        const long long bytes = json_number(out, "bytes");
        ASSERT_GT(bytes, 0) << out;
        const Bytes firmware = random_bytes(0x20000, 11);
        EXPECT_TRUE(std::equal(firmware.begin(), firmware.begin() + bytes, memory.begin() + firmware_start))
            << "what it says it wrote is there";
    }
}

// A reader that stops reading (ovex-flash ... | head -n 3) used to end the write half way by SIGPIPE; the
// write goes on to its end and its verify, and what could not be printed is let go.
TEST_F(Flash_cli, AClosedOutputNeverEndsTheTransfer) {
    const Bytes firmware = random_bytes(0x8000, 12);
    const std::string file = firmware_file(firmware, {"-intel"}, "fw.hex");
    start_sim();
    const std::string pipeline = "\"$0\" --port COM7 --json write \"$1\" 2>&1 | head -n 3; "
                                 "echo \"exit ${PIPESTATUS[0]}\"";
    Flash_process shell("/bin/bash", {"-c", pipeline, OVEX_FLASH_PROGRAM, file}, dir / "shell.txt",
                        dir / "shell-err.txt", ports);
    ASSERT_EQ(shell.exit_code(60s), 0) << read_file(dir / "shell-err.txt");
    const std::string said = read_file(dir / "shell.txt");
    EXPECT_TRUE(said.ends_with("exit 0\n")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << "three lines through head: " << said;
    const Bytes memory = sim_memory();
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), memory.begin() + firmware_start))
        << "written to its end";
}

// The port named in the terminal's settings file beside the program, which is read and never written.
TEST_F(Flash_cli, ThePortComesFromTheTerminalsSettingsFileWhichStaysAsItWas) {
    const std::filesystem::path program = dir / "ovex-flash";
    std::filesystem::copy_file(OVEX_FLASH_PROGRAM, program);
    const std::string settings = "[com]\r\ncom=COM7\r\nopen=1\r\n";
    write_file(dir / "ovex-terminal.INI", settings);
    const auto written = std::filesystem::last_write_time(dir / "ovex-terminal.INI");
    start_sim();
    Flash_process process(program.string(), {"signals", "--csv"}, dir / "out.txt", dir / "err.txt", ports);
    ASSERT_EQ(process.exit_code(30s), 0) << read_file(dir / "err.txt");
    const std::string out = read_file(dir / "out.txt");
    EXPECT_TRUE(out.starts_with("number,name,value,state,forced\n")) << out;
    EXPECT_NE(out.find("\n0,TEPLOTA TUV,"), std::string::npos) << out;
    EXPECT_EQ(read_file(dir / "ovex-terminal.INI"), settings);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "ovex-terminal.INI"), written);
    EXPECT_FALSE(std::filesystem::exists(dir / "ovex-flash.INI"));
}

// Both signal blocks come within a few ticks of the controller's first answer. The second request used to go
// out while the first was still being written; the port dropped it, and it went again only after its reply
// time of 100 ticks.
TEST_F(Flash_cli, SignalsAreReadInAFewTicksWithNoRequestLost) {
    start_sim();
    const Flash_run run = flash({"--port", "COM7", "--json", "signals"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::size_t ticks_at = run.out.find("\"ticks\":");
    ASSERT_NE(ticks_at, std::string::npos) << run.out;
    const long ticks = std::strtol(run.out.c_str() + ticks_at + 8, nullptr, 10);
    EXPECT_LT(ticks, 60) << run.out;
    EXPECT_NE(run.out.find("{\"number\":59,"), std::string::npos) << "block 2 is there: " << run.out;
}

// A depot loop over firmware files used to go on to the next file after Ctrl-C: the program's exit 130 told
// the shell that it had dealt with the interrupt itself.
TEST_F(Flash_cli, CtrlCInAShellLoopStopsTheLoop) {
    const std::string file = firmware_file(random_bytes(0x20000, 8), {"-intel"}, "fw.hex");
    start_sim({"--throttle"});
    const std::string loop = "for n in 1 2; do echo \"run $n\"; \"$0\" --port COM7 write \"$1\"; done; "
                             "echo \"loop ended\"";
    // In a process group of its own, as a terminal runs a command line.
    Flash_process shell("/usr/bin/setsid", {"bash", "-c", loop, OVEX_FLASH_PROGRAM, file}, dir / "loop.txt",
                        dir / "err.txt", ports);
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(
        eventually([&] { return read_file(dir / "err.txt").find("write  10 %") != std::string::npos; }, 30s));
    shell.signal_group(SIGINT);
    EXPECT_EQ(shell.exit_code(10s), -1) << read_file(dir / "loop.txt") << read_file(dir / "err.txt");
    EXPECT_EQ(shell.end_signal(), SIGINT);
    const std::string said = read_file(dir / "loop.txt");
    EXPECT_EQ(said, "run 1\n") << "neither the next file nor the end of the loop";
    EXPECT_NE(read_file(dir / "err.txt").find("write cancelled at 0x"), std::string::npos);
}

// With --json a reader parses standard output whole: the port list comes inside the object only.
TEST_F(Flash_cli, PortsWithJsonPrintTheObjectAlone) {
    start_sim();
    const Flash_run json = flash({"--json", "ports"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\"command\":\"ports\",\"ports\":[{\"name\":\"")) << json.out;
    // The machine's own ports may be listed beside the simulator's.
    EXPECT_NE(json.out.find("{\"name\":\"COM7\",\"device\":\"" + (ports / "COM7").string() + "\"}"),
              std::string::npos)
        << json.out;
    EXPECT_TRUE(json.out.ends_with("}\n")) << json.out;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;

    const Flash_run listed = flash({"ports"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("COM7\t" + (ports / "COM7").string() + "\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('{'), std::string::npos) << listed.out;
}

// A file with data up to the end of the firmware area used to have its erased tail written past it, over
// 0x40000-0x402FE. The range is settled before the port is looked for.
TEST_F(Flash_cli, TheWrittenRangeEndsAtTheEndOfTheFirmwareArea) {
    const std::string file = (dir / "top.s19").string();
    ASSERT_EQ(run_tool({"srec_cat", "-generate", "0xA000", "0xA010", "-constant", "1", "-generate", "0x3FFF0",
                        "0x40000", "-constant", "2", "-o", file, "-motorola"}),
              0);
    for (const char* command : {"write", "verify"}) {
        SCOPED_TRACE(command);
        const Flash_run run = flash({"--port", "COM8", "--json", command, file});
        EXPECT_EQ(run.code, 4) << run.err;
        EXPECT_NE(run.out.find("\"range\":{\"start\":\"0x0000A000\",\"end\":\"0x0003FFFF\"}"),
                  std::string::npos)
            << run.out;
    }
}

// On a terminal the progress line is redrawn in place; what it came to follows on a line of its own. Run in
// this process, with a file standing in for the terminal.
TEST_F(Flash_cli, OnATerminalAClosingLineFollowsTheProgressLine) {
    const std::string file = firmware_file(random_bytes(0x100, 10), {"-intel"}, "fw.hex");
    start_sim();
    ::setenv("OVEX_PORTS_DIR", ports.c_str(), 1);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    flash_cli::Flash_options options;
    options.command = flash_cli::Command::write;
    options.file = file;
    options.port = "COM7";
    int code = -1;
    {
        flash_cli::Flash_command command(options, err, true);
        code = command.run();
    }
    ::unsetenv("OVEX_PORTS_DIR");
    std::rewind(err);
    std::string said;
    for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err))
        said += static_cast<char>(c);
    std::fclose(err);
    ASSERT_EQ(code, 0) << said;
    // The last progress line ends at 0x0000A3FE, the range's last address as the summary gives it.
    const std::size_t last_progress = said.rfind("\rverify 100 %  0x0000A3FE ");
    ASSERT_NE(last_progress, std::string::npos) << said;
    const std::size_t closing = said.find('\n', last_progress);
    ASSERT_NE(closing, std::string::npos) << said;
    const std::string last_line = said.substr(closing + 1);
    EXPECT_TRUE(last_line.starts_with("ovex-flash: write and verify " + file + " on COM7: ok, "))
        << last_line;
    EXPECT_TRUE(last_line.ends_with(" s\n")) << last_line;
    EXPECT_EQ(said.find("0x0000A3FF"), std::string::npos) << said;
}

} // namespace
} // namespace ovex::test
