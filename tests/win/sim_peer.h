#pragma once

#include "support/eventually.h"

#include <string>
#include <vector>

namespace ovex::test {

// The native simulated controller on the far side of COM7. The Wine prefix maps COM7 to the entry COM7 in a
// ports folder; each Sim_peer starts a miv-sim that publishes its pseudo-terminal there, so every test gets
// a fresh line. Set up by scripts/test_windows.sh, which names the program and the folder in
// OVEX_WINE_SIM and OVEX_WINE_PORTS_DIR (Unix paths).
class Sim_peer {
public:
    // Extra miv-sim options, such as "--silent".
    explicit Sim_peer(const std::vector<std::string>& options = {});
    ~Sim_peer();
    Sim_peer(const Sim_peer&) = delete;
    Sim_peer& operator=(const Sim_peer&) = delete;

    // The simulator runs and its line is published as COM7. When not, why() says what is missing.
    bool started() const { return started_; }
    const std::string& why() const { return why_; }

    // The line as the system has set it up, in the words of `stty -a`; empty when it cannot be read.
    std::string line_settings();

    // Ends the simulator as a pulled-out adapter would: it hangs the line up and removes COM7. True once
    // the entry is gone.
    bool hang_up();

private:
    bool published() const;
    bool closed() const;
    bool send(const char* signal_name);

    std::string ports_dir_;
    std::string pid_file_;
    std::string log_file_;
    std::string pid_;
    bool started_ = false;
    std::string why_;
};

} // namespace ovex::test
