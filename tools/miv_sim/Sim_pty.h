#pragma once

#include "tools/miv_sim/Sim_engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovex::sim {

enum class Pty_result { ok, no_pty, no_folder, name_taken, no_free_name, cannot_publish };

const char* pty_result_text(Pty_result result);

// The simulator's end of a pseudo-terminal, published as COMn (a symbolic link to the device) in a ports
// folder. It keeps the device side open itself, so the line stays up while the terminal closes and reopens
// its port, and raw, so every byte passes unchanged.
class Sim_pty {
public:
    Sim_pty() = default;
    ~Sim_pty();
    Sim_pty(const Sim_pty&) = delete;
    Sim_pty& operator=(const Sim_pty&) = delete;

    // Publishes under wanted_name, or the first free COM0 ... COM99 when it is empty. An entry that leads
    // nowhere (left by a simulator that was killed) counts as free and is replaced.
    Pty_result open(const std::string& ports_dir, const std::string& wanted_name);

    // Moves bytes both ways without waiting: what the terminal wrote goes to the engine, what the engine has
    // put on the line goes to the terminal. False when the pseudo-terminal failed.
    bool pump(Sim_engine& engine);
    // Output the terminal has not taken yet; the caller polls for writing while there is some.
    bool has_held_output() const { return !held_.empty(); }
    std::size_t bytes_lost() const { return lost_; }
    // Bytes handed to the terminal's side since the line was opened.
    std::size_t bytes_sent() const { return sent_; }
    // Bytes on the line that the terminal has not read yet.
    std::size_t unread_by_terminal() const;

    // Hangs the line up and removes the published entry if it still leads to this device.
    void close();

    int fd() const { return controller_; }
    const std::string& name() const { return name_; }
    const std::string& link_path() const { return link_path_; }
    const std::string& device_path() const { return device_path_; }

private:
    bool read_into(Sim_engine& engine);
    bool write_held();

    int controller_ = -1; // the pty master
    int device_ = -1;     // the side the terminal opens, held open by us
    std::string name_;
    std::string link_path_;
    std::string device_path_;
    std::vector<std::uint8_t> held_;
    std::size_t lost_ = 0;
    std::size_t sent_ = 0;
};

} // namespace ovex::sim
