#pragma once
// Runs another program (Info-ZIP's zip and unzip in the order tests) with an
// argument vector, never through a shell, and hands back its exit code and
// standard output.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvena::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program found on PATH with the arguments, its standard output
// captured, standard error discarded, in `folder` when given.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder = {})
{
    ProgramResult result;
    int out[2];
    if (::pipe(out) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(out[0]);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}   // namespace orvena::test
