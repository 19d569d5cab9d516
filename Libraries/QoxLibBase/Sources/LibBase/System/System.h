#pragma once

#include <string>

#include "Pointers/T_Installable.h"

// What the video-mapping programs ask of the operating system. The program
// installs one implementation at the very start of its start-up.
class System : public T_Installable<System> {
public:
    ~System() override = default;

    virtual bool IsApplicationRunning(int processId) = 0;
    virtual std::string GetHomeDirectory() = 0;
    // The auxiliary executable called name that ships with the application;
    // path is left empty when there is none to give.
    virtual void GetPathForApplicationExecutable(const std::string& name, std::string& path) = 0;
};
