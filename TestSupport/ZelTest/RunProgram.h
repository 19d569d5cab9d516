/*
 * Starts a program with both its output streams on one pipe, gathers the text until the pipe ends,
 * then reaps the child for its exit code. A failed pipe or spawn gives -1 and a message in output,
 * an empty argument list -1 and no text.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ZelTest/ArgumentVector.h"

extern char** environ;

namespace ZelTest {

struct ProgramResult {
    int exitCode = -1; // -1: not started or ended by a signal
    std::string output; // standard output and error together
};

// Runs a program found on PATH with an argument vector (no shell) and waits for it.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments)
{
    ProgramResult result;
    if (arguments.empty()) {
        return result;
    }
    int pipeEnds[2];
    // Close-on-exec drops both original ends in the child; the copies made by dup2 lack the flag
    // and stay open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.output = "pipe failed";
        return result;
    }
    std::vector<char*> argv = ArgumentVector(arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before reading, or read would never report the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.output = "cannot start " + arguments[0];
        return result;
    }
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (read > 0) {
            result.output.append(buffer, static_cast<size_t>(read));
        } else if (read == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit status 3 gives 3; death by a signal leaves the initial -1.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace ZelTest
