#pragma once

#include <string>

#include "Breakpad/CrashDatabase.h"
#include "Breakpad/HandlerCommandLine.h"

namespace Zel::Crash {

// The handler process's work: answers the dump requests of its one client
// with reports in the database until the client's end of the socket closes.
class CrashHandlerServer {
public:
    // Opens the database and records the accepted settings in it.
    bool Init(const HandlerSettings& settings, std::string& error);
    // The process's exit code: 0 when the client went away.
    int Run();

private:
    std::string answer(const std::string& message);

    HandlerSettings settings_;
    CrashDatabase database_;
};

} // namespace Zel::Crash
