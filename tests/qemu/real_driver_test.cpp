// The programs on a real kernel serial driver: a Linux guest under QEMU whose USB bus carries an FTDI
// adapter, bound by the guest kernel's own ftdi_sio, its line miv-sim's pseudo-terminal on this machine. The
// adapter is pulled out and plugged back through QMP as a technician's hand does. Each command is also run
// here on a pseudo-terminal, for its time beside the real driver's. Run by scripts/test_qemu.sh, which
// builds the guest; the tests run in order and share the one guest.
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "tests/ovex_flash/flash_process.h"
#include "tests/qemu/guest_machine.h"
#include "tests/sim/sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace ovex::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Sim_process = sim::test::Sim_process;

// The firmware file the guest build put in the guest; the same file is in the guest's folder here.
const std::string guest_firmware = "/fixtures/fw.hex";

// What ovex-flash came to, in the guest or here.
struct Flash_result {
    int code = -1;
    std::string out;
    std::string err;
    // For a program started in the background: the guest's uptime when its end was seen.
    double ended_at = 0;
};

// The first number after "field": in a JSON text; NaN when there is none.
double json_number(const std::string& json, const std::string& field) {
    const std::size_t at = json.find("\"" + field + "\":");
    return at == std::string::npos ? std::nan("")
                                   : std::strtod(json.c_str() + at + field.size() + 3, nullptr);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The guest's uptime printed by its wait helpers.
double uptime_of(const std::string& output) {
    return std::strtod(output.c_str(), nullptr);
}

std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args)
        line += (line.empty() ? "" : " ") + arg;
    return line;
}

std::string base64_decoded(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = digits.find(c);
        if (digit == std::string::npos)
            continue;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// A simulated controller publishing a COM name in a folder of its own.
class Controller {
public:
    Controller(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> extra)
        : folder_(folder), name_(name) {
        std::filesystem::create_directories(folder);
        std::vector<std::string> args{"--ports-dir", folder.string(), "--port", name,
                                      "--quiet",     "--text-every",  "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        process_.emplace(folder / "miv-sim.log", args);
    }
    bool up() {
        return process_->started() && eventually([&] { return std::filesystem::exists(folder_ / name_); });
    }
    // The pseudo-terminal the controller serves.
    std::filesystem::path line() const { return std::filesystem::read_symlink(folder_ / name_); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string name_;
    std::optional<Sim_process> process_;
};

class Leg {
public:
    bool start() {
        const char* dir = std::getenv("OVEX_QEMU_DIR");
        if (dir == nullptr) {
            why_ = "OVEX_QEMU_DIR does not name the guest's folder (scripts/test_qemu.sh sets it)";
            return false;
        }
        qemu_dir = dir;
        work = qemu_dir / "run";
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        firmware = (qemu_dir / "fixtures" / "fw.hex").string();
        make_memory();
        line.emplace(work / "line", "COM7", std::vector<std::string>{"--load", memory.string()});
        if (!line->up()) {
            why_ = "miv-sim did not start: " + read_file(work / "line" / "miv-sim.log");
            return false;
        }
        guest = std::make_unique<Guest_machine>(
            Guest_files{qemu_dir / "kernel", qemu_dir / "guest.cpio.gz", work, sockets.path()}, line->line());
        if (!guest->boot(60s)) {
            why_ = guest->why();
            return false;
        }
        const Guest_run adapter = guest->run("ovex-wait-path present /dev/ttyUSB0 20");
        if (adapter.code != 0) {
            why_ = "the guest booted but its adapter did not come: " + adapter.output;
            return false;
        }
        figure("boot: %.2f s from QEMU's start to the guest's first answer; the adapter was /dev/ttyUSB0 at "
               "%.2f s of the guest's uptime",
               guest->boot_seconds(), uptime_of(adapter.output));
        return true;
    }

    const std::string& why() const { return why_; }

    template <class... Args> void figure(const char* pattern, Args... args) {
        char text[400];
        std::snprintf(text, sizeof text, pattern, args...);
        std::printf("figure: %s\n", text);
        std::fflush(stdout);
        figures_ += std::string(text) + "\n";
    }

    void save_figures() const {
        std::ofstream(work / "figures.txt") << figures_;
        std::printf("== figures (also in %s)\n%s", (work / "figures.txt").c_str(), figures_.c_str());
    }

    // ovex-flash in the guest; its standard output and error apart.
    Flash_result guest_flash(const std::string& args, std::chrono::milliseconds limit = 60s) {
        const Guest_run run = guest->run("cd /tmp && ovex-flash " + args +
                                             " >/tmp/run.out 2>/tmp/run.err; c=$?; cat /tmp/run.out; printf "
                                             "'\\037'; cat /tmp/run.err; exit $c",
                                         limit);
        const std::size_t split = run.output.find('\x1f');
        Flash_result result;
        result.code = run.code;
        result.out = run.output.substr(0, split);
        result.err = split == std::string::npos ? std::string() : run.output.substr(split + 1);
        return result;
    }

    // ovex-flash started in the guest, its words in /tmp/<tag>.out and .err, its exit code in .code.
    Guest_run guest_start(const std::string& tag, const std::string& args) {
        const std::string files = "/tmp/" + tag;
        return guest->run("rm -f " + files + ".*; (ovex-flash " + args + " >" + files + ".out 2>" + files +
                          ".err; echo $? >" + files + ".code) >/dev/null 2>&1 &");
    }

    Flash_result guest_end(const std::string& tag, std::chrono::seconds limit) {
        const std::string files = "/tmp/" + tag;
        Flash_result result;
        const Guest_run ended = guest->run("ovex-wait-path present " + files + ".code " +
                                               std::to_string(limit.count()) + " && cat " + files + ".code",
                                           limit + 10s);
        if (ended.code == 0) {
            result.ended_at = uptime_of(ended.output);
            result.code = std::atoi(ended.output.substr(ended.output.find('\n') + 1).c_str());
        }
        result.out = guest->run("cat " + files + ".out").output;
        result.err = guest->run("cat " + files + ".err").output;
        return result;
    }

    // Back in, and its device there; a no-op when it is in.
    bool plug_back() {
        if (guest->run("[ -e /dev/ttyUSB0 ]").code == 0)
            return true;
        return guest->plug() && guest->run("ovex-wait-path present /dev/ttyUSB0 10").code == 0;
    }

    // The guest kernel's time of the last USB disconnect of ttyUSB0, from its log.
    double disconnect_uptime() {
        const std::string line =
            guest->run("dmesg | grep 'converter now disconnected from ttyUSB0' | tail -n 1").output;
        const std::size_t open = line.find('[');
        return open == std::string::npos ? std::nan("") : std::strtod(line.c_str() + open + 1, nullptr);
    }

    std::filesystem::path qemu_dir;
    std::filesystem::path work;
    std::string firmware;
    std::filesystem::path memory;
    std::optional<Controller> line;
    std::unique_ptr<Guest_machine> guest;

private:
    // The controller's memory to start with: erased, with a configuration area that differs byte by byte.
    void make_memory() {
        std::string bytes(0x100000, '\xFF');
        std::mt19937 generator(36);
        for (std::size_t at = 0x5000; at < 0x9000; ++at)
            bytes[at] = static_cast<char>(generator() & 0xFF);
        memory = work / "memory.bin";
        write_file(memory, bytes);
    }

    Temp_dir sockets;
    std::string why_;
    std::string figures_;
};

Leg* leg = nullptr;

class Real_driver : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(leg->plug_back()) << "the adapter is in for each check"; }

    // The same command on the real driver in the guest (COM33) and here on a pseudo-terminal (COM8), run at
    // the same time; both must pass, and their times are figures.
    void run_beside_pty(const char* line_kind, Controller& pty_controller) {
        const struct {
            const char* name;
            std::vector<std::string> args;
        } commands[] = {
            {"signals", {"--json", "signals"}},
            {"read-config", {"--json", "read-config", "@config"}},
            {"write and verify", {"--json", "write", "@firmware"}},
            {"verify", {"--json", "verify", "@firmware"}},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command.name);
            std::vector<std::string> guest_args{"--port", "COM33"};
            std::vector<std::string> host_args{"--port", "COM8"};
            for (const std::string& arg : command.args) {
                guest_args.push_back(arg == "@config"     ? "/tmp/config.miv1"
                                     : arg == "@firmware" ? guest_firmware
                                                          : arg);
                host_args.push_back(arg == "@config"     ? (leg->work / "pty-config.miv1").string()
                                    : arg == "@firmware" ? leg->firmware
                                                         : arg);
            }
            Flash_process host(OVEX_FLASH_PROGRAM, host_args, leg->work / "pty.out", leg->work / "pty.err",
                               pty_controller.folder());
            const Flash_result guest = leg->guest_flash(joined(guest_args));
            const int host_code = host.exit_code(60s);
            const std::string host_out = read_file(leg->work / "pty.out");
            EXPECT_EQ(guest.code, 0) << guest.err;
            EXPECT_NE(guest.out.find("\"result\":\"ok\""), std::string::npos) << guest.out;
            EXPECT_EQ(host_code, 0) << read_file(leg->work / "pty.err");
            leg->figure("%s line, %-16s real driver %5.2f s (%4.0f ticks), pty %5.2f s (%4.0f ticks)",
                        line_kind, command.name, json_number(guest.out, "seconds"),
                        json_number(guest.out, "ticks"), json_number(host_out, "seconds"),
                        json_number(host_out, "ticks"));
        }
        // Both read the same controller memory: the files must be the same, byte for byte.
        const std::string guest_file = leg->guest->run("cat /tmp/config.miv1").output;
        EXPECT_EQ(guest_file, read_file(leg->work / "pty-config.miv1"));
        EXPECT_GT(guest_file.size(), 40000u);
    }
};

TEST_F(Real_driver, TheAdapterIsAnFtdiThatThePortListNamesWithItsUsbIds) {
    const Guest_run sysfs = leg->guest->run("d=$(readlink -f /sys/class/tty/ttyUSB0/device/../..); cat "
                                            "$d/idVendor $d/idProduct $d/product $d/manufacturer; basename "
                                            "$(readlink /sys/class/tty/ttyUSB0/device/driver)");
    EXPECT_EQ(sysfs.output, "0403\n6001\nQEMU USB SERIAL\nQEMU\nftdi_sio\n");
    const Flash_result listed = leg->guest_flash("ports");
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("COM33\t/dev/ttyUSB0\tQEMU USB SERIAL, QEMU (0403:6001)\n"), std::string::npos)
        << listed.out;
    const Flash_result json = leg->guest_flash("--json ports");
    EXPECT_NE(
        json.out.find(
            R"j({"name":"COM33","device":"/dev/ttyUSB0","description":"QEMU USB SERIAL, QEMU (0403:6001)"})j"),
        std::string::npos)
        << json.out;
}

TEST_F(Real_driver, EveryCommandPassesOnTheRealDriverAsOnAPty) {
    Controller pty_controller(leg->work / "pty", "COM8", {"--load", leg->memory.string()});
    ASSERT_TRUE(pty_controller.up());
    run_beside_pty("unpaced", pty_controller);
}

// The controller paced at the line rate, here and behind the adapter (its line moved while it is out).
TEST_F(Real_driver, EveryCommandPassesOnALinePacedAtTheLineRate) {
    Controller paced(leg->work / "paced-line", "COM7", {"--load", leg->memory.string(), "--throttle"});
    ASSERT_TRUE(paced.up());
    Controller pty_controller(leg->work / "paced-pty", "COM8",
                              {"--load", leg->memory.string(), "--throttle"});
    ASSERT_TRUE(pty_controller.up());
    ASSERT_TRUE(leg->guest->pull());
    ASSERT_TRUE(leg->guest->change_line(paced.line()));
    ASSERT_TRUE(leg->plug_back());
    run_beside_pty("paced", pty_controller);
    ASSERT_TRUE(leg->guest->pull());
    ASSERT_TRUE(leg->guest->change_line(leg->line->line()));
    ASSERT_TRUE(leg->plug_back());
}

// The kernel raises DTR and RTS whenever the device is opened; the program clears them right after, and
// QEMU's trace of the adapter shows for how long they stood.
TEST_F(Real_driver, TheProgramClearsDtrAndRtsThatTheKernelRaisesAtEveryOpen) {
    std::istringstream trace(leg->guest->adapter_trace());
    std::vector<double> raised_for;
    // Negative while DTR and RTS are not raised.
    double raised_at = -1;
    int unmatched = 0;
    for (std::string line; std::getline(trace, line);) {
        if (line.find("got control 0x4001,") == std::string::npos)
            continue;
        const std::size_t at = line.find('@');
        const double when =
            at == std::string::npos ? std::nan("") : std::strtod(line.c_str() + at + 1, nullptr);
        if (line.ends_with("value 0x303")) {
            unmatched += raised_at >= 0 ? 1 : 0;
            raised_at = when;
        } else if (line.ends_with("value 0x300") && raised_at >= 0) {
            raised_for.push_back((when - raised_at) * 1000);
            raised_at = -1;
        }
    }
    EXPECT_LT(raised_at, 0) << "raised and left so";
    EXPECT_EQ(unmatched, 0);
    ASSERT_GE(raised_for.size(), 8u) << "one for every open so far";
    const auto [low, high] = std::minmax_element(raised_for.begin(), raised_for.end());
    for (const double ms : raised_for)
        EXPECT_LT(ms, 50.0);
    leg->figure("DTR and RTS: raised by the kernel at each of %zu opens, cleared by the program %.2f-%.2f ms "
                "later",
                raised_for.size(), *low, *high);
}

// Pulled out of a controller that answers at the line rate, as a real one does: unpaced, a configuration
// read is over before the adapter can be pulled out of it.
class Pulled_out : public Real_driver {
protected:
    static void SetUpTestSuite() {
        paced_ = std::make_unique<Controller>(
            leg->work / "pulled-line", "COM7",
            std::vector<std::string>{"--load", leg->memory.string(), "--throttle"});
        ASSERT_TRUE(paced_->up());
        ASSERT_TRUE(leg->guest->pull());
        ASSERT_TRUE(leg->guest->change_line(paced_->line()));
        ASSERT_TRUE(leg->plug_back());
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(leg->guest->pull());
        EXPECT_TRUE(leg->guest->change_line(leg->line->line()));
        EXPECT_TRUE(leg->plug_back());
        paced_.reset();
    }

private:
    static std::unique_ptr<Controller> paced_;
};

std::unique_ptr<Controller> Pulled_out::paced_;

// Pulled out part way: the program says at once that the port was lost and that it waits, keeps the
// transfer's wait for a port that comes back, then aborts with exit code 2, blaming the port. A
// configuration read leaves the file that was there untouched, and nothing beside it.
TEST_F(Pulled_out, DuringAWriteAVerifyAndAConfigurationReadTheTransferAbortsAndSaysThePortWasLost) {
    const struct {
        const char* name;
        std::string args;
        std::string under_way;
    } cases[] = {
        {"write", "--json write " + guest_firmware, "write  [3-9][0-9] %"},
        {"verify", "--json verify " + guest_firmware, "verify  [3-9][0-9] %"},
        {"read-config", "--json read-config /tmp/cfg/config.miv1", "read  [3-9][0-9] %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(leg->plug_back());
        ASSERT_EQ(
            leg->guest->run("rm -rf /tmp/cfg && mkdir /tmp/cfg && echo earlier >/tmp/cfg/config.miv1").code,
            0);
        ASSERT_EQ(leg->guest_start("pulled", "--port COM33 " + c.args).code, 0);
        ASSERT_EQ(leg->guest->run("ovex-wait-text /tmp/pulled.err '" + c.under_way + "' 30").code, 0)
            << leg->guest->run("cat /tmp/pulled.err").output;
        ASSERT_TRUE(leg->guest->pull());
        const Guest_run word = leg->guest->run("ovex-wait-text /tmp/pulled.err 'was lost at' 10");
        ASSERT_EQ(word.code, 0) << word.output;
        const Flash_result result = leg->guest_end("pulled", 20s);
        const double gone = leg->disconnect_uptime();
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.out.find("\"result\":\"aborted\""), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("%): the port COM33 was lost\n"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("; waiting for it to come back\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("did not answer"), std::string::npos) << result.err;
        const double word_after = uptime_of(word.output) - gone;
        EXPECT_LT(word_after, 1.0) << "told at once";
        // The abort comes after the transfer's time-outs, which a port back in time would have beaten.
        EXPECT_GT(result.ended_at - uptime_of(word.output), 3.0);
        leg->figure("pulled during %-11s the word %.2f s after the kernel saw the adapter go; the abort "
                    "(exit 2) by %.2f s",
                    c.name, word_after, result.ended_at - gone);
        EXPECT_EQ(leg->guest->run("ls /tmp/cfg; cat /tmp/cfg/config.miv1").output, "config.miv1\nearlier\n");
        ASSERT_TRUE(leg->plug_back());
    }
}

TEST_F(Pulled_out, WhileItIsOutSignalsEndsWithFourAndPortsLeavesCom33Out) {
    ASSERT_TRUE(leg->guest->pull());
    const Flash_result signals = leg->guest_flash("--port COM33 signals");
    EXPECT_EQ(signals.code, 4) << signals.err;
    EXPECT_NE(signals.err.find("COM33 (/dev/ttyUSB0): no such port is present"), std::string::npos)
        << signals.err;
    const Flash_result ports = leg->guest_flash("ports");
    EXPECT_EQ(ports.code, 0);
    EXPECT_EQ(ports.out.find("COM33"), std::string::npos) << ports.out;
}

// The earlier aborts left the controller with part of a firmware.
TEST_F(Pulled_out, PutBackAfterTheProgramEndedASecondWritePasses) {
    const Flash_result write = leg->guest_flash("--port COM33 --json write " + guest_firmware);
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_NE(write.out.find("\"result\":\"ok\""), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("\"reconnects\":0,"), std::string::npos) << write.out;
}

// A process that still holds the old device keeps its number: the adapter comes back as the next one, and
// its old name is not there.
TEST_F(Pulled_out, PutBackWhileTheOldDeviceIsHeldItComesAsCom34AndCom33IsNotPresent) {
    // Held once the holder's own open has happened, not just once it was started.
    ASSERT_EQ(
        leg->guest
            ->run("sleep 600 <>/dev/ttyUSB0 >/dev/null 2>&1 & echo $! >/tmp/holder; for i in $(seq 200); do "
                  "[ \"$(readlink /proc/$(cat /tmp/holder)/fd/0)\" = /dev/ttyUSB0 ] && exit 0; usleep 10000; "
                  "done; exit 1")
            .code,
        0);
    ASSERT_TRUE(leg->guest->pull());
    ASSERT_TRUE(leg->guest->plug());
    ASSERT_EQ(leg->guest->run("ovex-wait-path present /dev/ttyUSB1 10").code, 0);
    const Flash_result old_name = leg->guest_flash("--port COM33 signals");
    EXPECT_EQ(old_name.code, 4) << old_name.err;
    EXPECT_NE(old_name.err.find("COM33 (/dev/ttyUSB0): no such port is present"), std::string::npos)
        << old_name.err;
    const Flash_result ports = leg->guest_flash("ports");
    EXPECT_NE(ports.out.find("COM34\t/dev/ttyUSB1\tQEMU USB SERIAL, QEMU (0403:6001)\n"), std::string::npos)
        << ports.out;
    EXPECT_EQ(ports.out.find("COM33"), std::string::npos) << ports.out;
    const Flash_result new_name = leg->guest_flash("--port COM34 signals");
    EXPECT_EQ(new_name.code, 0) << new_name.err;

    // Let go of the old device; the adapter then comes back as ttyUSB0.
    EXPECT_EQ(leg->guest->run("kill $(cat /tmp/holder) && ovex-wait-path gone /dev/ttyUSB0 10").code, 0);
    ASSERT_TRUE(leg->guest->pull());
    EXPECT_TRUE(leg->plug_back());
}

// A bumped cable: out and back in within a second while the write runs. The program says at once that the
// port was lost, reopens it when it is back, finishes, and says how often it was lost and reopened.
TEST_F(Pulled_out, PulledAndPutBackWithinASecondDuringAWriteTheProgramReopensAndFinishes) {
    ASSERT_EQ(leg->guest_start("bumped", "--port COM33 --json write " + guest_firmware).code, 0);
    ASSERT_EQ(leg->guest->run("ovex-wait-text /tmp/bumped.err 'write  [3-9][0-9] %' 30").code, 0)
        << leg->guest->run("cat /tmp/bumped.err").output;
    const auto pulled = Clock::now();
    ASSERT_TRUE(leg->guest->pull());
    ASSERT_EQ(leg->guest->run("ovex-wait-text /tmp/bumped.err 'was lost at' 10").code, 0);
    // A hand's bump: out for most of a second, not just until the program has noticed.
    std::this_thread::sleep_until(pulled + 800ms);
    ASSERT_TRUE(leg->guest->plug());
    const double out_for = seconds_since(pulled);
    EXPECT_LT(out_for, 1.0);
    const Flash_result result = leg->guest_end("bumped", 40s);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("\"reconnects\":1,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"result\":\"ok\""), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("ovex-flash: COM33 reopened and the controller answers: the write goes on\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(": ok, "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" s, port lost and reopened 1 time\n"), std::string::npos) << result.err;
    leg->figure("bumped: out for %.2f s during a write, which went on and ended ok in %.2f s", out_for,
                json_number(result.out, "seconds"));
}

class Terminal_window : public Real_driver {};

// The program itself, as a technician starts it: it connects by itself, and its screenshot run ends 0
// once the controller has answered and frames are traced. Its pictures are kept in the run folder.
TEST_F(Terminal_window, TheProgramConnectsByItselfOnCom33) {
    const Guest_run run = leg->guest->run(
        "rm -rf /tmp/t && mkdir -p /tmp/t/shots && cd /tmp/t && cp /ovex/ovex-terminal . && printf "
        "'[com]\\ncom=COM33\\n[log_win]\\nlog_file=1\\n' >ovex-terminal.INI && "
        "OVEX_SCREENSHOT_DIR=/tmp/t/shots "
        "OVEX_SCREENSHOT_SECONDS=30 ./ovex-terminal >/tmp/t/out.txt 2>&1",
        60s);
    EXPECT_EQ(run.code, 0) << leg->guest->run("cat /tmp/t/out.txt").output;
    leg->figure("the terminal program connected by itself and took its pictures in %.2f s (Qt's start "
                "included)",
                run.seconds);
    const std::string log = leg->guest->run("cat /tmp/t/logs/*.log").output;
    EXPECT_NE(log.find(" COM33 ovex COM33 opened (QEMU USB SERIAL, QEMU (0403:6001))\n"), std::string::npos)
        << "opened, with the adapter's description\n"
        << log;
    EXPECT_NE(log.find(" COM33 ovex COM33: the controller answers: MIV-SIM 1.0\n"), std::string::npos) << log;
    std::filesystem::create_directories(leg->work / "screenshots");
    for (const char* picture : {"main", "terminal"}) {
        const Guest_run png = leg->guest->run(std::string("base64 /tmp/t/shots/") + picture + ".png");
        EXPECT_EQ(png.code, 0) << picture;
        write_file(leg->work / "screenshots" / (std::string(picture) + ".png"), base64_decoded(png.output));
    }
}

// The window's own test program in the guest asks for the pull and the re-plug at its moments.
TEST_F(Terminal_window, PollingAConfigurationReadAPullAndARePlugAreSaidInTheStatusBarAndTheLogFile) {
    bool asked_pull = false;
    bool asked_plug = false;
    std::string said;
    const Guest_run run = leg->guest->run(
        "rm -rf /tmp/w && mkdir -p /tmp/w && cd /tmp/w && TMPDIR=/tmp/w guest_window_tests 2>&1", 120s,
        [&](const std::string& line) {
            said += line + "\n";
            if (line == "ovex-guest-request: pull")
                asked_pull = leg->guest->pull();
            else if (line == "ovex-guest-request: plug")
                asked_plug = leg->guest->plug();
            else if (line.starts_with("figure: "))
                leg->figure("%s", line.substr(8).c_str());
        });
    EXPECT_EQ(run.code, 0) << said;
    EXPECT_TRUE(asked_pull);
    EXPECT_TRUE(asked_plug);
}

} // namespace
} // namespace ovex::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ovex::test::Leg the_leg;
    ovex::test::leg = &the_leg;
    if (!the_leg.start()) {
        std::string why = the_leg.why().substr(0, 300);
        std::replace(why.begin(), why.end(), '\n', ' ');
        std::printf("the guest did not boot (%s); the leg is left out\n", why.c_str());
        return 77;
    }
    const int code = RUN_ALL_TESTS();
    the_leg.save_figures();
    return code;
}
