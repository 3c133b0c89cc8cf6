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

namespace ovex::test {

// One run of a program with its standard output and error kept in files, and OVEX_PORTS_DIR set to the
// test's ports folder. Killed if a test leaves it running.
class Flash_process {
public:
    Flash_process(const std::string& program, std::vector<std::string> args, const std::filesystem::path& out,
                  const std::filesystem::path& err, const std::filesystem::path& ports_dir) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"OVEX_PORTS_DIR=" + ports_dir.string()};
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
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Flash_process() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Flash_process(const Flash_process&) = delete;
    Flash_process& operator=(const Flash_process&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) { ::kill(pid_, number); }
    // To every process of its group, as a terminal sends Ctrl-C; for a program started through setsid.
    void signal_group(int number) { ::kill(-pid_, number); }
    // The exit code once it has ended by itself within the limit; -1 otherwise (it is then killed).
    int exit_code(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exited_ && !(exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // The signal that ended it, once exit_code has seen it end; 0 when it exited by itself.
    int end_signal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

} // namespace ovex::test
