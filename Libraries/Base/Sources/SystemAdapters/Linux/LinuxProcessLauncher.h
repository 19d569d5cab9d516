#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Starts programs from an argument vector with posix_spawnp, never through a
// shell, so every argument reaches the new process as it stands. The new
// process gets default signal handling and an empty signal mask, whatever
// this process has set up for itself.
class LinuxProcessLauncher {
public:
    // The first argument names the program: found on PATH when it has no
    // '/'. Null when it could not be started.
    // With actions, the new process's descriptors are set up by them.
    static std::optional<pid_t> Spawn(const std::vector<std::string>& arguments, bool newSession,
                                      const posix_spawn_file_actions_t* actions = nullptr);

    // Starts the program in a session of its own and lets it run on; the
    // child is reaped in the background so it leaves no zombie behind.
    static bool Launch(const std::vector<std::string>& arguments);

    // Starts it in a session of its own and forgets it: for a process that
    // is about to end anyway.
    static bool StartDetached(const std::vector<std::string>& arguments);

    // Runs the program and waits for it: its exit status, -1 when it could
    // not be started or was ended by a signal.
    static int Run(const std::vector<std::string>& arguments);

    // A relative path anchored at the working folder, so that a name that
    // starts with '-' can never be read as an option. Empty stays empty.
    static std::string MakeAbsolute(const std::string& path);
};
