/*
 * Runs the simulator as a child process for the tests that need the real program. Construction
 * starts it at once, with both output streams going to one file; a test may then signal it and
 * wait for its exit code. Once the child has been waited for, exited_ keeps that fact, so neither
 * a second exit_code call nor the destructor waits for or kills it again.
 */
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ovex::sim::test {

// One miv-sim run, its output kept in a file. Killed if a test leaves it running.
class Sim_process {
public:
    Sim_process(const std::filesystem::path& out, std::vector<std::string> args,
                std::vector<std::string> env = {}) {
        args.insert(args.begin(), MIV_SIM_PROGRAM);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // An inherited folder is dropped so that the developer's own setting cannot reach the
        // program; one given by the test is already in env and stays.
        for (char** item = environ; *item != nullptr; ++item) {
            if (!std::string(*item).starts_with("OVEX_PORTS_DIR="))
                env.emplace_back(*item);
        }
        std::vector<char*> envp;
        for (auto& item : env)
            envp.push_back(item.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The actions run in the order they were added, so stderr copies stdout after it was
        // opened on the file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn takes argv[0] as a path and does not search PATH. A failure leaves -1, which
        // started reports as false.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sim_process() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    void signal(int number) { ::kill(pid_, number); }
    // The exit code once it has ended by itself within the limit; -1 otherwise.
    int exit_code(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // WNOHANG makes waitpid return at once while the child runs, so the deadline is respected.
        while (!exited_ && !(exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

} // namespace ovex::sim::test
