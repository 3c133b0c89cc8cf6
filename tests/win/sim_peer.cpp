#include "tests/win/sim_peer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ovex::test {

namespace {

// Wine shows the Unix root as drive Z:.
std::string windows_path(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Wine starts Unix programs too, but gives no handle to wait on: callers wait for what the script leaves.
bool run_unix(const std::string& script) {
    std::string command = "Z:\\bin\\sh -c \"" + script + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);
    return true;
}

bool file_present(const std::string& unix_path) {
    return GetFileAttributesA(windows_path(unix_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string file_text(const std::string& unix_path) {
    std::ifstream in(windows_path(unix_path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Sim_peer::Sim_peer(const std::vector<std::string>& options) {
    const std::string program = environment("OVEX_WINE_SIM");
    ports_dir_ = environment("OVEX_WINE_PORTS_DIR");
    if (program.empty() || ports_dir_.empty()) {
        why_ = "OVEX_WINE_SIM and OVEX_WINE_PORTS_DIR are not set; run scripts/test_windows.sh";
        return;
    }
    pid_file_ = ports_dir_ + "/sim.pid";
    log_file_ = ports_dir_ + "/sim.log";
    DeleteFileA(windows_path(pid_file_).c_str());
    DeleteFileA(windows_path(log_file_).c_str());
    // The folder is ours alone: an entry left by a simulator that was killed goes, even when its old device
    // number now belongs to someone else's terminal.
    std::string script = "rm -f " + ports_dir_ + "/COM7 && echo $$ > " + pid_file_ + ".new && mv " +
                         pid_file_ + ".new " + pid_file_ + " && exec " + program + " --ports-dir " +
                         ports_dir_ + " --port COM7 --text-every 0 --quiet";
    for (const std::string& option : options)
        script += " " + option;
    script += " > " + log_file_ + " 2>&1";
    if (!run_unix(script)) {
        why_ = "Wine cannot start " + program;
        return;
    }
    const bool up = eventually([&] { return file_present(pid_file_) && published(); });
    std::ifstream(windows_path(pid_file_)) >> pid_;
    if (!up || pid_.empty()) {
        why_ = "miv-sim did not publish COM7 in " + ports_dir_ + " (see sim.log there)";
        send("KILL");
        return;
    }
    started_ = true;
}

Sim_peer::~Sim_peer() {
    if (!started_)
        return;
    if (!hang_up())
        send("KILL");
}

// What miv-sim prints once COM7 is published, and once it has hung up and removed it. A file named COM7
// cannot be looked at from here: in any folder that name means the port itself.
bool Sim_peer::published() const {
    return file_text(log_file_).find("COM7 ->") != std::string::npos;
}

bool Sim_peer::closed() const {
    return file_text(log_file_).find("COM7 closed") != std::string::npos;
}

std::string Sim_peer::line_settings() {
    const std::string report = ports_dir_ + "/stty.txt";
    DeleteFileA(windows_path(report).c_str());
    if (!run_unix("stty -a < " + ports_dir_ + "/COM7 > " + report + ".new && mv " + report + ".new " +
                  report))
        return {};
    if (!eventually([&] { return file_present(report); }))
        return {};
    return file_text(report);
}

bool Sim_peer::send(const char* signal_name) {
    return !pid_.empty() && run_unix(std::string("kill -") + signal_name + " " + pid_);
}

bool Sim_peer::hang_up() {
    if (!started_)
        return false;
    const bool gone = send("TERM") && eventually([&] { return closed(); });
    started_ = !gone;
    return gone;
}

} // namespace ovex::test
