#pragma once
// Runs the quenbrook executable as a player or developer would, and keeps what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qb::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

inline CommandResult Quenbrook(const std::string& arguments) {
    CommandResult r;
    std::string command = std::string("'") + QB_QUENBROOK_EXE + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace qb::test
