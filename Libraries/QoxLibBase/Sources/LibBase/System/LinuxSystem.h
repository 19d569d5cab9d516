#pragma once

#include <string>

#include "System/System.h"

// The system service on Linux. Keeps no state.
class LinuxSystem : public System {
public:
    bool IsApplicationRunning(int processId) override;
    std::string GetHomeDirectory() override;
    void GetPathForApplicationExecutable(const std::string& name, std::string& path) override;
};

// True while /proc/<pid> exists and is not a zombie: any process counts, with
// or without windows; an exited child that was not reaped yet does not.
bool IsPIDRunning(int pid);

// $HOME, or the password database's entry of the user when it is unset or
// empty; empty when neither gives one.
std::string GetUserHomeDirectory();

// The installed tree keeps auxiliary executables beside the running program:
// gives <folder of the running executable>/<name>. name must be a plain file
// name; anything that could point elsewhere ("", ".", "..", a "/") gives an
// empty path, as does an unreadable /proc/self/exe.
void GetPathToBundleExecutable(const std::string& name, std::string& path);
