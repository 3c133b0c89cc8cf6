/*
 * Starts a program with posix_spawnp, hands it this process's environment and blocks until it has
 * ended.
 */
#include "tests/flash/run_tool.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ovex::test {

int run_tool(const std::vector<std::string>& argv) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The spawn call finds the end of the arguments by this null pointer.
    args.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait, which then starts again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace ovex::test
