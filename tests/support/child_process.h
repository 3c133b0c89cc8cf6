#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace ovex::test {

// How a child process is started: its environment is ours with some names left out and some entries put in
// front, and its standard output and error may go to files made anew.
struct Child_setup {
    // NAME=value entries, before the inherited ones.
    std::vector<std::string> environment;
    // Names whose inherited entries are left out.
    std::vector<std::string> unset;
    // Empty: inherited.
    std::filesystem::path output;
    std::filesystem::path errors;
    // Standard error into the output file.
    bool errors_to_output = false;
};

// OVEX_PORTS_DIR naming the folder (whatever ours names), standard output and error into the files.
Child_setup with_ports(const std::filesystem::path& ports_dir, const std::filesystem::path& output,
                       const std::filesystem::path& errors = {});

// One run of a program (argv[0] is its path, no shell in between). Killed if the owner leaves it running.
class Child_process {
public:
    Child_process(std::vector<std::string> argv, const Child_setup& setup = {});
    ~Child_process();
    Child_process(const Child_process&) = delete;
    Child_process& operator=(const Child_process&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number);
    // To every process of its group, as a terminal sends Ctrl-C; for a program started through setsid.
    void signal_group(int number);
    // The exit code once it has ended by itself within the limit; -1 when it has not, or ended by a signal.
    int exit_code(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the end, however long it takes; false when it was never started.
    bool wait();
    // The signal that ended it, once it has been seen to end; 0 when it exited by itself.
    int end_signal() const;
    // Sends the signal and waits for the end.
    void stop(int number);
    // User and system time it used, once it has been seen to end.
    double cpu_seconds() const;

private:
    bool reap(int options);

    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    rusage usage_{};
};

} // namespace ovex::test
