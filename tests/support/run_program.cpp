// Implements run_program.h with posix_spawnp, and wait4 for the peak resident size.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// Starts a program with posix_spawnp, collects its standard output through a pipe if asked, then
// reaps it with wait4. The pipe is drained before the wait, because a child facing a full pipe
// would block and never exit.
extern char** environ;

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                      std::string* output) {
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the call.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Ours go in first, since getenv takes the first entry of a name.
    for (const std::string& e : extraEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr) {
        output->clear();
        if (::pipe(pipeEnds) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return {};
        }
        // The duplication must precede the closing of the original write end.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    }

    ProgramRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go first, or read would never report the end of the output.
    if (output != nullptr) {
        ::close(pipeEnds[1]);
        char chunk[4096];
        for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
            if (n > 0)
                output->append(chunk, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        }
        ::close(pipeEnds[0]);
    }
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return run;
    }
    // Includes the time spent reading the output.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakKilobytes = usage.ru_maxrss;
    // A program killed by a signal keeps -1, though its time and peak are filled in.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}
