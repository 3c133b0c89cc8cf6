/*
 * Starts a program through posix_spawn with an adjusted environment and redirected output, then
 * signals it, waits for it and reports how it ended. Every wait goes through reap, which records
 * the status and the resource usage once; the query methods read those records, so they have
 * nothing to tell until a wait has seen the end.
 */
#include "support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ovex::test {

namespace {

// The equals sign is part of the match, so unsetting PORTS leaves PORTS_DIR=x alone.
bool is_unset(const std::string& entry, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return entry.starts_with(name + "="); });
}

// The pointers lead into the strings themselves, so items must outlive the result and stay
// unchanged; the null at the end is the terminator posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& items) {
    std::vector<char*> result;
    for (auto& item : items)
        result.push_back(item.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

Child_setup with_ports(const std::filesystem::path& ports_dir, const std::filesystem::path& output,
                       const std::filesystem::path& errors) {
    Child_setup setup;
    setup.environment = {"OVEX_PORTS_DIR=" + ports_dir.string()};
    setup.unset = {"OVEX_PORTS_DIR"};
    setup.output = output;
    setup.errors = errors;
    return setup;
}

Child_process::Child_process(std::vector<std::string> argv, const Child_setup& setup) {
    std::vector<std::string> env = setup.environment;
    for (char** item = environ; *item != nullptr; ++item) {
        if (!is_unset(*item, setup.unset))
            env.emplace_back(*item);
    }
    // Taken only now that env is complete, since adding to it could move the strings.
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!setup.output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, setup.output.c_str(), flags, 0644);
    // File actions run in the order added, so descriptor 1 already leads to the output file when
    // it is copied to 2.
    if (setup.errors_to_output)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!setup.errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, setup.errors.c_str(), flags, 0644);
    if (argv.empty() || posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Child_process::~Child_process() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        // Collects the killed child so that it does not stay behind as a zombie.
        wait();
    }
}

void Child_process::signal(int number) {
    // Once the child is reaped its number may belong to another process, so nothing is sent any
    // more.
    if (pid_ > 0 && !exited_)
        ::kill(pid_, number);
}

void Child_process::signal_group(int number) {
    if (pid_ > 0 && !exited_)
        ::kill(-pid_, number);
}

// With WNOHANG a result of 0 means still running and ends the loop; an interrupted call is
// repeated.
bool Child_process::reap(int options) {
    if (pid_ <= 0)
        return false;
    while (!exited_) {
        const pid_t got = ::wait4(pid_, &status_, options, &usage_);
        if (got == pid_)
            exited_ = true;
        else if (got == 0 || errno != EINTR)
            break;
    }
    return exited_;
}

int Child_process::exit_code(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks at least once even with a limit of zero, and a child that never started does not use
    // up the limit.
    while (!reap(WNOHANG) && pid_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool Child_process::wait() {
    return reap(0);
}

int Child_process::end_signal() const {
    return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

void Child_process::stop(int number) {
    signal(number);
    wait();
}

double Child_process::cpu_seconds() const {
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return exited_ ? seconds(usage_.ru_utime) + seconds(usage_.ru_stime) : 0.0;
}

} // namespace ovex::test
